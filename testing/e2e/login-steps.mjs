// The steps of the login pages as a person takes them, shared by the login journeys.
import { By, Key } from 'selenium-webdriver';

import { waitFor } from './harness.mjs';

export const fieldInput = (name) => By.css(`ion-input[data-field="${name}"] input`);

/** Where the client is: path and query. */
export const address = (app) => app.driver.executeScript('return location.pathname + location.search;');

export async function waitForAddress(app, expected) {
  return waitFor(`the address ${expected}`, async () => ((await address(app)) === expected ? true : false), { alive: app.running });
}

/**
 * Types into a field as a person does: erase what is there, then type. Under load a field that
 * has just appeared now and then refuses keys for a moment ("not focusable"); a refused attempt
 * types nothing, so it is tried again.
 */
export async function typeIntoField(app, locator, text, what) {
  await waitFor(
    `${what} to take keys`,
    async () => {
      const input = await app.driver.findElement(locator);
      const before = await input.getAttribute('value');
      await input.sendKeys(Key.END, ...Array.from(before ?? '', () => Key.BACK_SPACE), text);
      return true;
    },
    { alive: app.running },
  );
}

/** Types into a field of the login form. */
export const typeInto = (app, name, text) => typeIntoField(app, fieldInput(name), text, `the field ${name}`);

export const fieldValues = (app, names) =>
  app.driver.executeScript(
    `return arguments[0].map((name) => document.querySelector('ion-input[data-field="' + name + '"] input')?.value);`,
    names,
  );

/** Clicks the login form's button once the form lets it be clicked. */
export async function submit(app) {
  // Ionic draws the button's inner element a moment after its state changes: try again until it takes the click.
  await waitFor(
    'an enabled submit button',
    async () => {
      const button = await app.driver.executeScript(
        `const b = document.querySelector('client-pages-login-form ion-button.login-submit');
         return b && !b.disabled ? b : false;`,
      );
      if (!button) return false;
      await button.click();
      return true;
    },
    { alive: app.running },
  );
}

export async function click(app, css) {
  await waitFor(
    `an element ${css} to take a click`,
    async () => {
      await (await app.driver.findElement(By.css(css))).click();
      return true;
    },
    { alive: app.running },
  );
}

/** Signs the current user out from the settings page and waits for the profile choice. */
export async function signOut(app) {
  await app.driver.executeScript(`history.pushState({}, '', '/settings'); dispatchEvent(new PopStateEvent('popstate'));`);
  await waitForAddress(app, '/settings');
  await click(app, 'client-pages-settings-page ion-item[data-title-key="pageHeader.logout"]');
  await click(app, 'ion-alert button.confirm-button');
  await waitForAddress(app, '/login/selection');
}

/** The alert of the login step: its title and description, or null. */
export const loginAlert = (app) =>
  app.driver.executeScript(
    `const box = document.querySelector('tamorlink-ui-components-alert-box');
     return box ? box.innerText.trim() : null;`,
  );

/** The rows of the profile choice as they read, once it has loaded. */
export const profileRows = (app) =>
  waitFor(
    'the profile list',
    () =>
      app.driver.executeScript(
        `const rows = [...document.querySelectorAll('client-pages-user-selection-list-item')];
         return rows.length > 1 ? rows.map((row) => row.innerText.trim().replace(/\\s+/g, ' ')) : false;`,
      ),
    { alive: app.running },
  );

/** Ends the program the way the client does after the user confirmed, keeping its folders. */
export async function quit(app) {
  // On a loaded machine the window may go before the driver has the script's answer: the exit counts.
  await app.closeFromPage().catch(async (error) => {
    if (!(await app.waitForExit().catch(() => null))) throw error;
  });
  await app.stop({ keep: true });
}


/** The device's registration at the fake, typed as a person does; ends on the user login. */
export async function register(app, fake) {
  await waitForAddress(app, '/login/server');
  await typeInto(app, 'server', fake.hostName);
  await typeInto(app, 'registrationPassword', fake.data.registrationPassword);
  await submit(app);
  await waitForAddress(app, '/login/user');
}

/** The device's registration at the fake and a user's login, typed as a person does. */
export async function registerAndLogIn(app, fake, user) {
  await register(app, fake);
  await typeInto(app, 'email', user.email);
  await typeInto(app, 'password', user.password);
  await submit(app);
}
