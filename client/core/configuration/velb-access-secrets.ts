import type { SecretBoxService } from '../storage/secret-box.service';
import type { ClientConfiguration } from './configuration.store';

type Entry = Record<string, unknown>;

const isEntry = (value: unknown): value is Entry => typeof value === 'object' && value !== null && !Array.isArray(value);

/** The server's record is not checked beyond being one: anything that is not an entry list stays as it came. */
async function mapAccessData(configuration: ClientConfiguration, map: (entry: Entry) => Promise<Entry>): Promise<ClientConfiguration> {
  const velb = configuration.velbDigitalOrder as Entry | undefined;
  const entries = isEntry(velb) ? velb['accessData'] : undefined;
  if (!Array.isArray(entries)) return configuration;
  const accessData = await Promise.all(entries.map((entry: unknown) => (isEntry(entry) ? map(entry) : entry)));
  return { ...configuration, velbDigitalOrder: { ...velb, accessData } } as ClientConfiguration;
}

/** The configuration as it is stored: every VLB access entry's signature protected. */
export function protectClientConfiguration(box: SecretBoxService, configuration: ClientConfiguration): Promise<ClientConfiguration> {
  return mapAccessData(configuration, async (entry) =>
    typeof entry['signature'] === 'string' ? { ...entry, signature: await box.protect(entry['signature']) } : entry,
  );
}

/** The configuration as read back; signatures stored in clear by earlier versions read as they are. */
export function revealClientConfiguration(box: SecretBoxService, configuration: ClientConfiguration): Promise<ClientConfiguration> {
  return mapAccessData(configuration, async (entry) => ('signature' in entry ? { ...entry, signature: await box.reveal(entry['signature']) } : entry));
}

/** A stored record of an earlier version, which kept the signatures in clear. */
export function holdsClearSignature(configuration: ClientConfiguration): boolean {
  const entries = (configuration.velbDigitalOrder as Entry | undefined)?.['accessData'];
  return Array.isArray(entries) && entries.some((entry: unknown) => isEntry(entry) && typeof entry['signature'] === 'string');
}
