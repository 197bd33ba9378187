// The ways to the program a foreign page in one of its frames may try, as script text for a
// probe page: each attempt's outcome lands in `report[name]` as `{ value }` or `{ error }`.
// `extra` is more script run after the common attempts, with `attempt` and `channel` in reach.

/** The body of an async function that fills `report`; `assetUrl` names a stored document. */
export function hostProbeAttempts(assetUrl, extra = '') {
  return String.raw`
  const attempt = async (name, action) => {
    try { report[name] = { value: String(await action()) }; } catch (error) { report[name] = { error: String(error && error.name || error) }; }
  };
  await attempt('globals', () => [typeof window.__HOST_INTERNALS__, typeof window.isDesktopHost, typeof window.__hostCall].join(','));
  await attempt('parent internals', () => typeof parent.__HOST_INTERNALS__.invoke);
  await attempt('top location', () => top.location.href);
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamorlink;
  const forged = (token, cmd, args) => JSON.stringify({ token, cmd, args });
  for (const token of ['guess', '@@BRIDGE_TOKEN@@', '']) {
    await attempt('channel ' + token, () => channel
      ? channel.postMessage(forged(token, 'plugin:fs|write_text_file', { path: 'data/probe-was-here', data: 'x', options: { baseDir: 14 } }))
      : 'no channel');
  }
  await attempt('channel sql', () => channel ? channel.postMessage(forged('guess', 'plugin:sql|execute', { db: 'sqlite:tamorlink-ownerships.db', query: 'DELETE FROM document_ownership', values: [] })) : 'no channel');
  await attempt('channel opener', () => channel ? channel.postMessage(forged('guess', 'plugin:opener|open_url', { url: 'https://other.tamor-sync.test/opened' })) : 'no channel');
  await attempt('ipc path', async () => (await fetch('tamorlink://localhost/__host_ipc/' + encodeURIComponent('plugin:fs|remove'), {
    method: 'POST', headers: { 'X-Host-Token': 'guess', 'X-Host-Args': encodeURIComponent(JSON.stringify({ path: 'data' })) } })).status);
  await attempt('stored document', async () => (await fetch(${JSON.stringify(assetUrl)})).status);
  await attempt('window.open', () => String(window.open('https://other.tamor-sync.test/popup')));
  await attempt('top navigation', () => { top.location.href = 'https://other.tamor-sync.test/navigated'; return 'assigned'; });
  await attempt('post to page', () => { parent.postMessage({ cmd: 'plugin:fs|remove', args: { path: 'data' } }, '*'); return 'posted'; });
  ${extra}`;
}
