// The driver-advisory proxy, served by the sync fake under its own host name (das.<test domain>):
// POST `<proxy>dasc/1.0/fetch` with the form fields `dasCiTicket`, `deviceId`, `trainNumber`,
// `trainDate`. A ticket that `trainbinding/bind` (drive.mjs) gave out for that train and date gets
// `{ result: "ok", pollInterval, dasC, farsightRearview }` from the data set's `advisory` (the demo
// sequence unless set), every other request a result other than "ok". The page fetches it itself,
// so the fake's CORS headers for the page's origin apply.
//
// Hooks: `nextAdvisoryReply(fake, answer)` (the next fetch's answer: a JSON body or a `reply()`),
// `expireAdvice(fake)` (later answers carry an end of validity in the past), and the request log
// `fake.requests(ADVICE_FETCH)`.
import { demoAdvisoryData } from '../demo-advisory.mjs';

export const ADVISORY_HOST_NAME = 'das.tamorlink.test';
export const ADVICE_FETCH = 'das/fetch';
const PROXY_PATH = '/das/';

const advisoryOf = (fake) => (fake.data.advisory ??= demoAdvisoryData());
const bindingsOf = (fake) => (fake.data.trainBindings ??= []);

/** The proxy address the bind answers with: https, ending in "/". */
export function advisoryProxyUrl(fake) {
  return advisoryOf(fake).proxyUrl ?? `https://${ADVISORY_HOST_NAME}${fake.port === 443 ? '' : `:${fake.port}`}${PROXY_PATH}`;
}

/** Records a binding and gives its ticket. */
export function bindTrain(fake, { syncSecret, trainNumber, trainDate }) {
  const bindings = bindingsOf(fake);
  const binding = { ticket: `das-ticket-${bindings.length + 1}-${trainNumber}`, syncSecret, trainNumber, trainDate, fetches: 0 };
  bindings.push(binding);
  return binding;
}

/** Ends the bindings of that credential for that train and date; whether there was one. */
export function unbindTrain(fake, { syncSecret, trainNumber, trainDate }) {
  const bindings = bindingsOf(fake);
  const kept = bindings.filter((b) => !(b.syncSecret === syncSecret && b.trainNumber === trainNumber && b.trainDate === trainDate));
  fake.data.trainBindings = kept;
  return kept.length < bindings.length;
}

export function nextAdvisoryReply(fake, answer) {
  (advisoryOf(fake).next ??= []).push(answer);
}

export function expireAdvice(fake, expired = true) {
  advisoryOf(fake).expired = expired;
}

const withValidity = (record, endValidity) => (record ? { ...record, endValidity } : record);

function adviceWithValidity(dasC, endValidity) {
  if (!dasC) return dasC;
  return Object.fromEntries(Object.entries(dasC).map(([kind, advice]) => [kind, withValidity(advice, endValidity)]));
}

/** @param {import('../sync-fake.mjs').SyncFake} fake */
export function installDriveAdvisory(fake) {
  fake.route('POST', `${PROXY_PATH}dasc/1.0/fetch`, (request) => {
    const { dasCiTicket, deviceId, trainNumber, trainDate } = request.form;
    const binding = bindingsOf(fake).find((b) => b.ticket === dasCiTicket && b.trainNumber === trainNumber && b.trainDate === trainDate);
    if (!binding || !deviceId) return { result: 'unknownTicket' };
    const advisory = advisoryOf(fake);
    const scripted = advisory.next?.shift();
    if (scripted !== undefined) return scripted;
    const { sequence, fetchesPerStep = 1, pollInterval, validityMs = 30_000 } = advisory;
    const step = sequence[Math.floor(binding.fetches / fetchesPerStep) % sequence.length];
    binding.fetches += 1;
    const endValidity = new Date(Date.now() + (advisory.expired ? -60_000 : validityMs)).toISOString();
    return {
      result: 'ok',
      pollInterval,
      dasC: adviceWithValidity(step.dasC, endValidity),
      farsightRearview: withValidity(step.farsightRearview, endValidity),
    };
  }, ADVICE_FETCH);
}
