// The demo's support portal: one page that lists the support requests and approves, rejects or
// ends them through the fake's control calls. Texts from the requests are set as text, never as HTML.

/** The page for a fake whose addresses start with `basePath`. */
export function portalPage(basePath) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>TamorLink demo support portal</title>
<style>
  body { font-family: sans-serif; margin: 2rem; }
  table { border-collapse: collapse; }
  td, th { border-bottom: 1px solid #ccc; padding: .4rem .8rem; text-align: left; }
  button { margin-right: .4rem; }
</style>
</head>
<body>
<h1>Support requests</h1>
<p>Requests of the program's devices; the list refreshes every two seconds.</p>
<table>
  <thead><tr><th>Device</th><th>Status</th><th>Created</th><th>Decided</th><th></th></tr></thead>
  <tbody id="requests"></tbody>
</table>
<script>
const base = ${JSON.stringify(basePath)};
const actions = { pending: ['approve', 'reject', 'end'], approved: ['end'] };
async function act(id, action) {
  await fetch(base + '/__control/requests/' + encodeURIComponent(id) + '/' + action, { method: 'POST' });
  await refresh();
}
function cell(row, text) {
  const td = document.createElement('td');
  td.textContent = text ?? '';
  row.append(td);
  return td;
}
async function refresh() {
  const list = await (await fetch(base + '/__control/requests')).json();
  const body = document.getElementById('requests');
  body.replaceChildren();
  for (const request of list.slice().reverse()) {
    const row = document.createElement('tr');
    cell(row, request.deviceId);
    cell(row, request.status + (request.endReason ? ' (' + request.endReason + ')' : ''));
    cell(row, request.createdAt);
    cell(row, request.decidedAt);
    const buttons = cell(row, '');
    for (const action of actions[request.status] ?? []) {
      const button = document.createElement('button');
      button.textContent = action;
      button.onclick = () => act(request.id, action);
      buttons.append(button);
    }
    body.append(row);
  }
}
refresh();
setInterval(refresh, 2000);
</script>
</body>
</html>
`;
}
