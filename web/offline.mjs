// The page as files a static host serves and a phone keeps.
//   node web/offline.mjs worker DIR
//       writes DIR/sw.js (from web/sw.js) for the files in DIR: each with its
//       SHA-256 (first 16 hex digits), the cache named by the whole build's hash
//   node web/offline.mjs dist PAGE OUT
//       a folder for any static host: every file of PAGE under a name carrying its
//       hash (index.html and sw.js excepted, which keep theirs so a returning
//       phone finds them), the references to them rewritten, the worker, and a
//       gzip and a brotli copy beside each file
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const here = path.dirname(new URL(import.meta.url).pathname);
const WORKER = 'sw.js';
const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);

// The build's files in `dir`: everything but the worker and compressed copies.
function buildFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true })
    .filter((e) => e.isFile() && e.name !== WORKER && !/\.(gz|br)$/.test(e.name))
    .map((e) => e.name)
    .sort();
}

export function writeWorker(dir) {
  const files = {};
  for (const name of buildFiles(dir)) files[name] = hash(fs.readFileSync(path.join(dir, name)));
  if (!files['index.html']) throw new Error(`${dir} has no index.html`);
  const build = hash(Object.entries(files).map(([n, h]) => `${n} ${h}\n`).join(''));
  const template = fs.readFileSync(path.join(here, 'sw.js'), 'utf8');
  const worker = template.replace("'@BUILD@'", JSON.stringify(build))
    .replace('@FILES@', JSON.stringify(files, null, 2));
  fs.writeFileSync(path.join(dir, WORKER), worker);
  return build;
}

// name.ext -> name.HASH.ext
const hashedName = (name, bytes) => {
  const dot = name.indexOf('.');
  return dot < 0 ? `${name}.${hash(bytes)}` : `${name.slice(0, dot)}.${hash(bytes)}${name.slice(dot)}`;
};

function replaceAll(text, from, to, where) {
  if (!text.includes(from)) throw new Error(`${where} does not name ${from}`);
  return text.split(from).join(to);
}

export function makeDist(page, out) {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const names = {};
  const put = (name, bytes) => {
    const to = name === 'index.html' ? name : hashedName(name, bytes);
    fs.writeFileSync(path.join(out, to), bytes);
    names[name] = to;
  };
  const files = buildFiles(page);
  const shell = new Set(['index.html', 'manifest.webmanifest']);
  for (const name of files) if (!shell.has(name)) put(name, fs.readFileSync(path.join(page, name)));

  // The manifest names the icons; the page names the manifest, the icons and the game.
  const manifest = JSON.parse(fs.readFileSync(path.join(page, 'manifest.webmanifest'), 'utf8'));
  for (const icon of manifest.icons) {
    if (!names[icon.src]) throw new Error(`the manifest names ${icon.src}, which the page does not have`);
    icon.src = names[icon.src];
  }
  put('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 2) + '\n'));
  let html = fs.readFileSync(path.join(page, 'index.html'), 'utf8');
  for (const [from, to] of Object.entries(names)) {
    for (const attr of ['href', 'src']) {
      const quoted = `${attr}="${from}"`;
      if (html.includes(quoted)) html = html.split(quoted).join(`${attr}="${to}"`);
    }
  }
  const map = Object.fromEntries(Object.entries(names).filter(([from]) => from !== 'index.html'));
  html = replaceAll(html, 'const busgameFiles = {};', `const busgameFiles = ${JSON.stringify(map)};`, 'index.html');
  put('index.html', Buffer.from(html));
  const build = writeWorker(out);

  for (const name of fs.readdirSync(out)) {
    const bytes = fs.readFileSync(path.join(out, name));
    fs.writeFileSync(path.join(out, name + '.gz'), zlib.gzipSync(bytes, { level: 9 }));
    fs.writeFileSync(path.join(out, name + '.br'), zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }));
  }
  return build;
}

// Run as a command (the tests import the functions instead).
if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  const [cmd, ...args] = process.argv.slice(2);
  if (cmd === 'worker' && args.length === 1) {
    writeWorker(args[0]);
  } else if (cmd === 'dist' && args.length === 2) {
    console.log(`web: ${args[1]} holds build ${makeDist(args[0], args[1])}`);
  } else {
    console.error('usage: node web/offline.mjs worker DIR | dist PAGE OUT');
    process.exit(2);
  }
}
