// What the loopback test services share: the test authority's server certificate, and the way a
// service started in the background by a script ends.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

/** Where testing/tls/setup-test-ca.sh keeps the authority and the server certificate. */
export const tlsDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', '.state', 'tls');

/** {key, cert} of the server certificate in `dir`, for node:https. */
export function serverCertificate(dir = tlsDir) {
  try {
    return { key: readFileSync(join(dir, 'server.key')), cert: readFileSync(join(dir, 'server.crt')) };
  } catch (error) {
    throw new Error(`no test certificate in ${dir}: run testing/tls/setup-test-ca.sh first (${error.message})`);
  }
}

/** Runs `stop` on SIGINT, SIGTERM, or once the parent process has gone away without a word. */
export function endWithParent(stop) {
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) void stop();
  }, 1000).unref();
}
