// Forms: the definitions published to a user, their download and the upload of filled-in forms.
//
// From the data set: `data.forms`, definitions `{ id, version, name, customer, formData, publishedTo }`
// (`formData` an object, sent as JSON text; `publishedTo` user ids, absent: everyone), and the
// switch `data.formsDownloadAllVersions`, which makes the download return every version of an
// asked id. Submissions are kept in `data.formSubmissions` and announced as the event
// "formSubmitted".
import { ok, refused, reply } from '../sync-fake.mjs';
import { bySecret } from './login.mjs';
import { UNKNOWN_DEVICE, deviceBySecret } from './registration.mjs';

/** The user of a personalised device whose credential and device id code match. */
function userOf(fake, form) {
  const user = bySecret(fake, form.syncSecret);
  const device = deviceBySecret(fake, form.syncSecret);
  return user && device && device.deviceIdCode === form.deviceIdCode ? user : undefined;
}

const publishedToUser = (definition, user) => !definition.publishedTo || definition.publishedTo.includes(user.id);

function askedIds(text) {
  try {
    const ids = JSON.parse(text ?? '');
    return Array.isArray(ids) ? ids.map(String) : undefined;
  } catch {
    return undefined;
  }
}

/** The multipart body as Node's own parser reads it. */
async function multipart(request) {
  const parsed = await new Request('https://fake.invalid/', {
    method: 'POST',
    headers: { 'content-type': request.header('content-type') ?? '' },
    body: request.rawBody,
  }).formData();
  const fields = {};
  let fileName;
  let json;
  for (const [name, value] of parsed.entries()) {
    if (typeof value === 'string') {
      fields[name] = value;
      continue;
    }
    fileName = value.name;
    fields[name] = { fileName: value.name, type: value.type };
    try {
      json = JSON.parse(await value.text());
    } catch {
      json = undefined;
    }
  }
  return { names: [...parsed.keys()], fields, fileName, json };
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installForms(fake) {
  fake.action('formclientsync/getPublishedForms', (request) => {
    const user = userOf(fake, request.form);
    if (!user) return refused(UNKNOWN_DEVICE);
    const pairs = (fake.data.forms ?? []).filter((definition) => publishedToUser(definition, user)).map(({ id, version }) => ({ id, version }));
    return ok({ publishedFormsIdVersion: pairs });
  });

  fake.action('formclientsync/downloadForms', (request) => {
    const user = userOf(fake, request.form);
    if (!user) return refused(UNKNOWN_DEVICE);
    const ids = askedIds(request.form.formsIds);
    if (!ids) return refused('Invalid formsIds');
    const forms = (fake.data.forms ?? [])
      .filter((definition) => ids.includes(String(definition.id)))
      .filter((definition) => fake.data.formsDownloadAllVersions || publishedToUser(definition, user))
      .map(({ publishedTo: _publishedTo, formData, ...definition }) => ({ ...definition, formData: JSON.stringify(formData) }));
    return ok({ forms });
  });

  fake.action('formclientsync/submitForm', async (request) => {
    let parts;
    try {
      parts = await multipart(request);
    } catch (error) {
      return reply({ status: 400, body: `not a multipart body: ${error.message}\n` });
    }
    const user = bySecret(fake, parts.fields.syncSecret);
    const submission = {
      userId: user?.id,
      accepted: !!user,
      names: parts.names,
      fileName: parts.fileName,
      json: parts.json,
      fields: parts.fields,
    };
    fake.data.formSubmissions ??= [];
    fake.data.formSubmissions.push(submission);
    fake.emit('formSubmitted', submission);
    return { success: !!user };
  });
}
