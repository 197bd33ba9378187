// Draws the committed map tiles: `node testing/tile-service/make-tiles.mjs`. Run once; the PNGs in
// tiles/ are committed so that tests and the demo never depend on this script's output changing.
//
// Each tile of the region shows a one-degree graticule over alternating land tints, so that the
// lines run on across tile edges, and its own z/x/y in the corner. Everything else gets plain.png.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { PNG } from 'pngjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, 'tiles');
const SIZE = 256;

// Germany and its borders, at the zooms the program's maps mostly show.
const REGION = { south: 47, west: 5.5, north: 55.5, east: 15.5 };
const ZOOMS = [5, 6, 7, 8];

const LAND = [
  [0xe8, 0xe4, 0xd8],
  [0xdd, 0xe6, 0xd0],
];
const LINE = [0x8a, 0x93, 0xa6];
const BORDER = [0xc8, 0xc8, 0xc8];
const TEXT = [0x40, 0x40, 0x40];
const PLAIN = [0xd4, 0xdd, 0xe6];

// 3 × 5 glyphs, one row per string, '#' set.
const GLYPHS = {
  0: ['###', '#.#', '#.#', '#.#', '###'],
  1: ['.#.', '##.', '.#.', '.#.', '###'],
  2: ['###', '..#', '###', '#..', '###'],
  3: ['###', '..#', '###', '..#', '###'],
  4: ['#.#', '#.#', '###', '..#', '..#'],
  5: ['###', '#..', '###', '..#', '###'],
  6: ['###', '#..', '###', '#.#', '###'],
  7: ['###', '..#', '.#.', '.#.', '.#.'],
  8: ['###', '#.#', '###', '#.#', '###'],
  9: ['###', '#.#', '###', '..#', '###'],
  '/': ['..#', '..#', '.#.', '#..', '#..'],
};

/** World pixel of a longitude / latitude at zoom z (Web Mercator, 256-pixel tiles). */
const worldX = (lon, z) => ((lon + 180) / 360) * SIZE * 2 ** z;
const worldY = (lat, z) => {
  const phi = (lat * Math.PI) / 180;
  return ((1 - Math.log(Math.tan(phi) + 1 / Math.cos(phi)) / Math.PI) / 2) * SIZE * 2 ** z;
};
const lonAt = (px, z) => (px / (SIZE * 2 ** z)) * 360 - 180;
const latAt = (py, z) => {
  const n = Math.PI - (2 * Math.PI * py) / (SIZE * 2 ** z);
  return (180 / Math.PI) * Math.atan(Math.sinh(n));
};

function* tilesOfRegion({ south, west, north, east }, z) {
  const [x0, x1] = [west, east].map((lon) => Math.floor(worldX(lon, z) / SIZE));
  const [y0, y1] = [north, south].map((lat) => Math.floor(worldY(lat, z) / SIZE));
  for (let x = x0; x <= x1; x += 1) for (let y = y0; y <= y1; y += 1) yield { x, y };
}

function blank(colour) {
  const png = new PNG({ width: SIZE, height: SIZE, colorType: 2, inputHasAlpha: false });
  png.data = Buffer.alloc(SIZE * SIZE * 3);
  for (let i = 0; i < SIZE * SIZE; i += 1) png.data.set(colour, i * 3);
  return png;
}

const put = (png, x, y, colour) => {
  if (x >= 0 && y >= 0 && x < SIZE && y < SIZE) png.data.set(colour, (y * SIZE + x) * 3);
};

function label(png, text, left, top, scale = 2) {
  [...text].forEach((char, index) => {
    GLYPHS[char].forEach((row, gy) =>
      [...row].forEach((cell, gx) => {
        if (cell !== '#') return;
        for (let sy = 0; sy < scale; sy += 1)
          for (let sx = 0; sx < scale; sx += 1) put(png, left + (index * 4 + gx) * scale + sx, top + gy * scale + sy, TEXT);
      }),
    );
  });
}

function regionTile(z, x, y) {
  const png = blank(LAND[0]);
  const left = x * SIZE;
  const top = y * SIZE;
  for (let py = 0; py < SIZE; py += 1) {
    const lat = Math.floor(latAt(top + py + 0.5, z));
    for (let px = 0; px < SIZE; px += 1) {
      const lon = Math.floor(lonAt(left + px + 0.5, z));
      put(png, px, py, LAND[(((lat + lon) % 2) + 2) % 2]);
    }
  }
  const lons = [Math.floor(lonAt(left, z)), Math.ceil(lonAt(left + SIZE, z))];
  for (let lon = lons[0]; lon <= lons[1]; lon += 1) {
    const px = Math.round(worldX(lon, z) - left);
    for (let py = 0; py < SIZE; py += 1) put(png, px, py, LINE);
  }
  const lats = [Math.floor(latAt(top + SIZE, z)), Math.ceil(latAt(top, z))];
  for (let lat = lats[0]; lat <= lats[1]; lat += 1) {
    const py = Math.round(worldY(lat, z) - top);
    for (let px = 0; px < SIZE; px += 1) put(png, px, py, LINE);
  }
  for (let i = 0; i < SIZE; i += 1) {
    put(png, i, 0, BORDER);
    put(png, 0, i, BORDER);
  }
  label(png, `${z}/${x}/${y}`, 6, 6);
  return png;
}

function write(path, png) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, PNG.sync.write(png, { colorType: 2, inputHasAlpha: false, deflateLevel: 9 }));
}

rmSync(out, { recursive: true, force: true });
write(join(out, 'plain.png'), blank(PLAIN));
let count = 0;
for (const z of ZOOMS) {
  for (const { x, y } of tilesOfRegion(REGION, z)) {
    write(join(out, String(z), String(x), `${y}.png`), regionTile(z, x, y));
    count += 1;
  }
}
process.stdout.write(`${count} tiles of zooms ${ZOOMS.join(', ')} and plain.png in ${out}\n`);
