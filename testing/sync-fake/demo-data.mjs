// The small data set of the demo server: what a person needs to register the device and log
// in. Login names are e-mail addresses.
import { demoHomeOptions } from './demo-documents.mjs';

export function demoData() {
  return {
    /** Asked for once, when the device is registered at the server. */
    registrationPassword: 'demo-registration',
    customerId: 7,
    users: [
      {
        id: 1001,
        loginName: 'demo@tamorlink.test',
        email: 'demo@tamorlink.test',
        password: 'demo',
        firstName: 'Dana',
        lastName: 'Demo',
        group: 'crew-north',
        language: 'de',
      },
      {
        id: 1002,
        loginName: 'demo2@tamorlink.test',
        email: 'demo2@tamorlink.test',
        password: 'demo2',
        firstName: 'Emil',
        lastName: 'Example',
        group: 'crew-south',
        language: 'en',
      },
    ],
    /** Filled by the registrations. */
    devices: [],
    tickerMessages: [{ id: 1, text: 'Willkommen beim TamorLink-Demoserver.' }],
    identity: { pages: [], options: demoHomeOptions() },
  };
}
