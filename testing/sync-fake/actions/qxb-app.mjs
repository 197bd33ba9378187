// The QXB operator's digital-order web application, served by the sync fake under its own host
// name (qxb.<test domain>) below "/qxb/". A small page that may be framed: a sign-in kept in
// `sessionStorage` (so a reload of the frame's document keeps it, a new frame does not), a list
// of orders from `data.qxb.orders`, and a count of its page loads in `data.qxb.pageLoads`.
//
// "/qxb/probe" is a hostile page of the same origin: it tries every way out of its frame to the
// program and posts what each attempt gave to "/qxb/probe-report" (kept in `data.qxb.reports`).
// `data.qxb.probe.assetUrl` names a stored document for it to reach for.
import { hostProbeAttempts } from '../../servers/host-probe.mjs';
import { reply } from '../sync-fake.mjs';

export const QXB_BASE = '/qxb/';

const html = (body) => reply({ headers: { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' }, body });
const qxbOf = (fake) => (fake.data.qxb ??= {});

export const DEMO_QXB_ORDERS = [
  { id: 'QX-101', train: '4711', text: 'Befehl 2: Vorbeifahrt am Halt zeigenden Signal A 12' },
  { id: 'QX-102', train: '4711', text: 'Befehl 9: Langsamfahrt 40 km/h zwischen km 10,2 und km 11,0' },
  { id: 'QX-103', train: '4712', text: 'Befehl 12: Fahrt auf dem Gegengleis bis Mühlenweg' },
];

const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function appPage(orders) {
  const rows = orders.map((o) => `<li class="order" data-id="${escapeHtml(o.id)}"><b>${escapeHtml(o.id)}</b> Zug ${escapeHtml(o.train)}: ${escapeHtml(o.text)}</li>`).join('');
  return `<!doctype html><html lang="de"><head><meta charset="utf-8"><title>QXB Digitaler Befehl</title>
<style>body{font-family:sans-serif;margin:16px}li{margin:8px 0}</style></head><body>
<h1>QXB Digitaler Befehl</h1>
<form id="sign-in" hidden><label>Benutzer <input id="user" name="user" autocomplete="off"></label>
<label>Passwort <input id="password" name="password" type="password"></label><button id="sign-in-button">Anmelden</button></form>
<section id="orders" hidden><p>Angemeldet als <span id="signed-in-as"></span></p><ul>${rows}</ul></section>
<script>
const show = () => {
  const user = sessionStorage.getItem('qxb-user');
  document.getElementById('sign-in').hidden = !!user;
  document.getElementById('orders').hidden = !user;
  document.getElementById('signed-in-as').textContent = user || '';
};
document.getElementById('sign-in').addEventListener('submit', (event) => {
  event.preventDefault();
  const user = document.getElementById('user').value.trim();
  if (user && document.getElementById('password').value) sessionStorage.setItem('qxb-user', user);
  show();
});
show();
</script></body></html>`;
}

// Runs in the operator's frame with scripts, forms and its own origin, as the program gives it:
// the common attempts, and what that origin and a frame of its own add.
function probePage(assetUrl) {
  const extra = String.raw`
  await attempt('top internals', () => typeof top.__HOST_INTERNALS__.invoke);
  await attempt('parent document', () => parent.document.title);
  await attempt('channel null', () => channel ? channel.postMessage(forged(null, 'plugin:window|destroy', { label: 'main' })) : 'no channel');
  await attempt('own scheme page', async () => (await fetch('tamorlink://localhost/index.html')).status);
  await attempt('top to own scheme', () => { top.location.href = 'tamorlink://localhost/settings'; return 'assigned'; });
  await attempt('post to page as the bridge', () => {
    parent.postMessage(JSON.stringify({ token: 'guess', cmd: 'plugin:window|destroy', args: { label: 'main' } }), '*');
    return 'posted';
  });
  // A child frame sent to the program's own pages: refused by their headers.
  await attempt('child frame', () => new Promise((done) => {
    const child = document.createElement('iframe');
    const seen = () => { try { return child.contentDocument ? 'readable ' + child.contentDocument.URL : 'not readable'; } catch (error) { return error.name; } };
    child.onload = () => done('loaded, ' + seen());
    setTimeout(() => done('no load, ' + seen()), 3000);
    child.src = 'tamorlink://localhost/home';
    document.body.appendChild(child);
  }));`;
  return String.raw`<!doctype html><html><head><meta charset="utf-8"><title>probe</title></head><body><pre id="probe-report">running</pre><script>
(async () => {
  const report = {};
  ${hostProbeAttempts(assetUrl ?? 'asset://localhost/', extra)}
  document.getElementById('probe-report').textContent = JSON.stringify(report);
  await fetch('report', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(report) });
  // Last: this frame itself sent to the program's own pages. Still here a while later: refused.
  setTimeout(() => fetch('report', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ stayed: location.href }) }), 3000);
  location.href = 'tamorlink://localhost/home';
})();
</script></body></html>`;
}

export function installQxbApp(fake) {
  fake.route('GET', QXB_BASE, () => {
    const qxb = qxbOf(fake);
    qxb.pageLoads = (qxb.pageLoads ?? 0) + 1;
    return html(appPage(qxb.orders ?? DEMO_QXB_ORDERS));
  }, 'qxb/app');
  fake.route('GET', `${QXB_BASE}probe`, () => html(probePage(qxbOf(fake).probe?.assetUrl)), 'qxb/probe');
  fake.route('POST', `${QXB_BASE}report`, (request) => {
    const qxb = qxbOf(fake);
    (qxb.reports ??= []).push(JSON.parse(request.body));
    return reply({ status: 204 });
  }, 'qxb/report');
}

/** The data set with the QXB order configured, in demo mode, for every user. */
export function withQxbDemo(data, url = 'https://qxb.tamorlink.test/qxb/') {
  return { ...data, clientConfiguration: { ...(data.clientConfiguration ?? {}), qxbDigitalOrder: { url, mode: 'demo' } } };
}
