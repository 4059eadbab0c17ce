// The page's app icons, drawn here (no art from elsewhere): the yellow city bus on
// a blue tile, as a phone shows it on its home screen. Writes into OUT_DIR:
//   icon-192.png, icon-512.png    rounded tiles with clear corners ("any")
//   icon-maskable-512.png         the tile to its edges, the bus inside the middle
//                                 80 % circle a launcher's mask always keeps
// node web/icons.mjs OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// Shapes in a unit square, y down, painted in order; each is a test of a point.
const roundRect = (x0, y0, x1, y1, r) => (x, y) => {
  const dx = Math.max(x0 + r - x, 0, x - (x1 - r)), dy = Math.max(y0 + r - y, 0, y - (y1 - r));
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
};
const circle = (cx, cy, r) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
const rgb = (hex) => [parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16)];

// The bus from the side, facing right, within x 0.12..0.88.
function bus() {
  const yellow = rgb('#f5c518'), shade = rgb('#d9a400'), glass = rgb('#a9dcf5'), dark = rgb('#1b1f24');
  const shapes = [
    [roundRect(0.12, 0.30, 0.88, 0.70, 0.06), yellow],
    [roundRect(0.12, 0.58, 0.88, 0.70, 0.04), shade],  // the skirt below the windows
  ];
  for (let i = 0; i < 4; i++) shapes.push([roundRect(0.17 + i * 0.135, 0.36, 0.28 + i * 0.135, 0.50, 0.02), glass]);
  shapes.push([roundRect(0.72, 0.36, 0.83, 0.60, 0.02), glass]);  // the door
  shapes.push([roundRect(0.845, 0.52, 0.88, 0.57, 0.01), rgb('#fff4c2')]);  // a headlamp
  for (const cx of [0.28, 0.70]) {
    shapes.push([circle(cx, 0.70, 0.075), dark]);
    shapes.push([circle(cx, 0.70, 0.032), rgb('#9aa3ad')]);
  }
  return shapes;
}

// `maskable`: the tile fills the square and the bus shrinks into the safe circle.
function draw(size, maskable) {
  const top = rgb('#2f7fd1'), bottom = rgb('#15467f'), road = rgb('#2a2f36'), line = rgb('#f2f2f2');
  const k = maskable ? 0.74 : 1;  // scale of the picture about the middle
  const scene = [
    [maskable ? () => true : roundRect(0, 0, 1, 1, 0.2), null],  // the tile, a gradient
    [roundRect(-1, 0.72, 2, 0.86, 0), road],
  ];
  for (let i = 0; i < 5; i++) scene.push([roundRect(0.04 + i * 0.2, 0.785, 0.14 + i * 0.2, 0.80, 0), line]);
  scene.push(...bus());

  const out = Buffer.alloc(size * size * 4);
  const n = 4;  // samples per pixel each way, for smooth edges
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const ux = (px + (sx + 0.5) / n) / size, uy = (py + (sy + 0.5) / n) / size;
          // The tile's own edge is not scaled; what stands on it is.
          if (!scene[0][0](ux, uy)) continue;
          const x = 0.5 + (ux - 0.5) / k, y = 0.5 + (uy - 0.5) / k;
          let c = top.map((t, i) => t + (bottom[i] - t) * uy);
          for (let s = 1; s < scene.length; s++) if (scene[s][0](x, y)) c = scene[s][1];
          r += c[0]; g += c[1]; b += c[2]; a += 255;
        }
      }
      const o = (py * size + px) * 4, cover = a / 255;
      if (cover) { out[o] = r / cover; out[o + 1] = g / cover; out[o + 2] = b / cover; }
      out[o + 3] = Math.round(a / (n * n));
    }
  }
  return png(size, size, out);
}

const crcTable = Array.from({ length: 256 }, (_, i) => {
  let c = i;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
// 8-bit RGBA, every line unfiltered.
function png(width, height, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 6;
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node web/icons.mjs OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(dir, { recursive: true });
for (const [name, size, maskable] of [['icon-192.png', 192, false], ['icon-512.png', 512, false],
                                      ['icon-maskable-512.png', 512, true]])
  fs.writeFileSync(path.join(dir, name), draw(size, maskable));
