// vi.waitFor gives up after 1 s unless told otherwise; on a loaded or two-core machine a store's
// few turns can take longer than that, so the default here matches the test time-out's slack.
import { vi } from 'vitest';

const patient = 10_000;
const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback, options) =>
  waitFor(callback, typeof options === 'number' ? options : { timeout: patient, ...options })) as typeof vi.waitFor;
