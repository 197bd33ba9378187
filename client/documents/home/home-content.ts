// What the home page shows, as pure functions: the greeting, the news markup and the logo's
// image source. News comes from the customer's server and is sanitised before it is shown.
import DOMPurify from 'dompurify';

/** The greeting's text key for a local hour. */
export function greetingKey(hour: number): string {
  if (hour >= 4 && hour < 11) return 'greeting.morning';
  if (hour >= 11 && hour < 18) return 'greeting.afternoon';
  if (hour >= 18) return 'greeting.evening';
  return 'greeting.night';
}

/** The news file's name with the user's group filled in. */
export function newsFilename(template: string | undefined, group: string | undefined): string {
  return (template ?? 'news.html').replaceAll('{usergroup}', group ?? '');
}

/** The Base64 payload of a text or data URL, padded; undefined when it is not valid Base64. */
export function base64Payload(text: string): string | undefined {
  const payload = (/^data:[^,]*;base64,(.*)$/is.exec(text)?.[1] ?? text).replace(/\s/g, '').replace(/-/g, '+').replace(/_/g, '/');
  if (payload.length === 0 || payload.length % 4 === 1 || !/^[A-Za-z0-9+/]*={0,2}$/.test(payload)) return undefined;
  return payload.padEnd(payload.length + ((4 - (payload.length % 4)) % 4), '=');
}

/** The text a Base64 payload holds: strict UTF-8 and not blank, else undefined. */
export function decodeBase64Text(text: string): string | undefined {
  const payload = base64Payload(text);
  if (!payload) return undefined;
  let bytes: Uint8Array;
  try {
    bytes = Uint8Array.from(atob(payload), (char) => char.charCodeAt(0));
  } catch {
    return undefined;
  }
  try {
    const decoded = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return decoded.trim() ? decoded : undefined;
  } catch {
    return undefined;
  }
}

// Scripts, handlers and javascript: URLs go by DOMPurify's defaults; these go as well, so news
// cannot post data, restyle the page or change where its links lead.
const FORBIDDEN = ['form', 'input', 'button', 'select', 'textarea', 'option', 'style', 'link', 'base', 'meta'];

/** Markup with everything active taken out; inline styles and images stay. */
export function sanitizeNews(markup: string): string {
  return DOMPurify.sanitize(markup, { FORBID_TAGS: FORBIDDEN });
}

/** The body of the news document as sanitised markup; undefined when nothing is left. */
export function newsMarkup(text: string): string | undefined {
  const source = decodeBase64Text(text) ?? text;
  const clean = sanitizeNews(new DOMParser().parseFromString(source, 'text/html').body?.innerHTML ?? '');
  return clean.trim() ? clean : undefined;
}

const SVG_TEXT = /^(?:<\?xml[^>]*>\s*)?<svg[\s>]/i;
const svgDataUrl = (svg: string) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

export function imageType(fileType: string | undefined): string {
  switch (fileType?.toLowerCase()) {
    case 'svg':
      return 'image/svg+xml';
    case 'jpg':
    case 'jpeg':
      return 'image/jpeg';
    case 'webp':
      return 'image/webp';
    case 'gif':
      return 'image/gif';
    default:
      return 'image/png';
  }
}

/** An image source the text stands for: a data URL, an SVG document or a Base64 payload. */
export function imageSource(raw: string, fileType: string | undefined): string | undefined {
  const text = raw.trim();
  if (!text) return undefined;
  const decoded = decodeBase64Text(text)?.trim();
  if (decoded?.startsWith('data:')) return decoded;
  if (decoded && SVG_TEXT.test(decoded)) return svgDataUrl(decoded);
  if (text.startsWith('data:')) return text;
  if (SVG_TEXT.test(text)) return svgDataUrl(text);
  const payload = base64Payload(text);
  return payload ? `data:${imageType(fileType)};base64,${payload}` : undefined;
}
