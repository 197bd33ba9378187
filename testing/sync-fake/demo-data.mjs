// The small data set of the demo server: what a person needs to register the device and log
// in. The actions that read it join the fake as they are built.
export function demoData() {
  return {
    /** Asked for once, when the device is registered at the server. */
    registrationPassword: 'demo-registration',
    users: [
      {
        loginName: 'demo',
        password: 'demo',
        firstName: 'Dana',
        lastName: 'Demo',
        email: 'dana.demo@tamor-sync.test',
        language: 'de',
      },
    ],
    tickerMessages: [{ id: 1, text: 'Willkommen beim TamorLink-Demoserver.' }],
  };
}
