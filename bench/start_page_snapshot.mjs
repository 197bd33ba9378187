// Writes the start page as the program draws it, as one static HTML file without any script:
// the rendered markup, shadow roots as declarative templates (with the style sheets adopted by
// them inlined), the page's own style sheets kept as they are. The bare baseline of
// bench/startup.sh shows that file, so it draws the same look with nothing left to run.
//
// Usage (under a display): TAMORLINK_HOST=<host> node bench/start_page_snapshot.mjs <client-build-folder> <out-folder>
// writes <out-folder>: links to the build folder's files, and the copy as its index.html.
import { mkdir, readdir, rm, symlink, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { inPage, startHost } from '../testing/e2e/harness.mjs';

/** The start page of a running program as static HTML. */
export async function startPageHtml(app) {
  const html = await inPage(app.driver, `
    await document.fonts.ready;
    // Icons load their pictures after the page shows; the view is settled when all have one.
    for (let i = 0; i < 100; i++) {
      const icons = [...document.querySelectorAll('ion-icon')];
      if (icons.every((icon) => icon.shadowRoot && icon.shadowRoot.querySelector('svg'))) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const voids = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);
    const raw = new Set(['style']);
    const text = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    const attr = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
    const sheets = (list) => [...(list || [])].map((sheet) => [...sheet.cssRules].map((r) => r.cssText).join('\\n')).join('\\n');
    // The node's own children: components that place slotted children themselves hide the
    // rest behind a patched childNodes on the element.
    const childNodes = Object.getOwnPropertyDescriptor(Node.prototype, 'childNodes').get;
    const children = (node) => [...childNodes.call(node)].map(serialize).join('');
    function serialize(node) {
      if (node.nodeType === Node.TEXT_NODE) return raw.has(node.parentNode?.localName) ? node.data : text(node.data);
      if (node.nodeType !== Node.ELEMENT_NODE) return '';
      const name = node.localName;
      if (name === 'script' || name === 'noscript' || name === 'template') return '';
      if (name === 'link' && /preload/.test(node.rel)) return '';
      let out = '<' + name;
      for (const a of node.attributes) if (!/^on/i.test(a.name)) out += ' ' + a.name + '="' + attr(a.value) + '"';
      out += '>';
      if (voids.has(name)) return out;
      if (node.shadowRoot) {
        const adopted = sheets(node.shadowRoot.adoptedStyleSheets);
        out += '<template shadowrootmode="open">' + (adopted ? '<style>' + adopted + '</style>' : '') +
          children(node.shadowRoot) + '</template>';
      }
      if (name === 'head') {
        const adopted = sheets(document.adoptedStyleSheets);
        if (adopted) out += '<style>' + adopted + '</style>';
      }
      return out + children(node) + '</' + name + '>';
    }
    return '<!doctype html>' + serialize(document.documentElement);`);
  if (typeof html !== 'string') throw new Error(`no snapshot: ${JSON.stringify(html)}`);
  return html;
}

/** A folder the bare program can serve: the build's files, and `html` as its start page. */
export async function writeStaticFolder(buildFolder, outFolder, html) {
  await rm(outFolder, { recursive: true, force: true });
  await mkdir(outFolder, { recursive: true });
  for (const name of await readdir(buildFolder)) {
    if (name !== 'index.html') await symlink(resolve(buildFolder, name), join(outFolder, name));
  }
  await writeFile(join(outFolder, 'index.html'), html);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [buildFolder, outFolder] = process.argv.slice(2);
  if (!outFolder) throw new Error('usage: node bench/start_page_snapshot.mjs <client-build-folder> <out-folder>');
  const app = await startHost({ name: 'bench-start-page' });
  try {
    await writeStaticFolder(buildFolder, outFolder, await startPageHtml(app));
  } finally {
    await app.stop();
  }
}
