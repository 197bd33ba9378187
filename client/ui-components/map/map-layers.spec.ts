import { describe, expect, it } from 'vitest';

import { defaultMapOptions } from './map-layers';

describe('defaultMapOptions', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15', 0],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0', 0],
    ['Mozilla/5.0 (Linux; Android 14; SM-T970) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36', 15],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148', 15],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148', 15],
    ['Mozilla/5.0 (iPod touch; CPU iPhone OS 12_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko)', 15],
    ['Mozilla/5.0 (webOS/1.4.0; U; en-US) AppleWebKit/532.2 (KHTML, like Gecko) Version/1.0 Safari/532.2 Pre/1.0', 15],
    ['Opera/9.80 (J2ME/MIDP; Opera Mini/9.80 (S60; SymbOS; Opera Mobi/23.348; U; en) Presto/2.5.25 Version/10.54', 15],
  ])('%s: hit tolerance %d', (userAgent, tolerance) => {
    const options = defaultMapOptions(userAgent);

    expect(options.renderer?.options.tolerance).toBe(tolerance);
    expect({ zoom: options.zoom, center: options.center, preferCanvas: options.preferCanvas }).toEqual({
      zoom: 6,
      center: [51.163361, 10.447683],
      preferCanvas: true,
    });
  });

  it('gives every map a renderer of its own', () => {
    expect(defaultMapOptions().renderer).not.toBe(defaultMapOptions().renderer);
  });
});
