// Writes the start page as the program draws it, as one static HTML file without any script:
// the rendered markup, shadow roots as declarative templates (with the style sheets adopted by
// them inlined), the page's own style sheets kept as they are. The bare baseline of
// bench/startup.sh shows that file, so it draws the same look with nothing left to run.
//
// Usage (under a display): TAMORLINK_HOST=<host> node bench/start_page_snapshot.mjs <out.html>
import { writeFile } from 'node:fs/promises';

import { inPage, startHost } from '../testing/e2e/harness.mjs';

const out = process.argv[2];
if (!out) throw new Error('usage: node bench/start_page_snapshot.mjs <out.html>');

const app = await startHost({ name: 'bench-start-page' });
try {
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
  await writeFile(out, html);
} finally {
  await app.stop();
}
