// The game compiled to WebAssembly, run headless under node: it plays the game's
// scenarios as the native build does, and keeps saved progress in SQLite built
// from the amalgamation, damaged files moved aside.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const game = path.join(root, 'build/web/busgame.js');

function play(args, quiet = true) {
  // emscripten 3.1.6 loads its wasm by path, which node's own fetch cannot.
  const r = spawnSync('node', ['--no-experimental-fetch', game, '--headless', ...(quiet ? ['--quiet'] : []),
                               '--content-dir', path.join(root, 'content'), ...args],
                      { encoding: 'utf8', timeout: 120000 });
  return { status: r.status, out: (r.stdout || '') + (r.stderr || '') };
}

function script(dir, name, text) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, text);
  return file;
}

const scenarios = fs.readdirSync(path.join(root, 'scenarios')).filter((f) => f.endsWith('.scenario')).sort();
for (const file of scenarios) {
  // The same expected figures as the native build: the game draws its random
  // numbers the same way with either C++ library.
  test(`scenario ${path.basename(file, '.scenario')} passes as WebAssembly`, () => {
    const r = play(['--memory-store', '--script', path.join(root, 'scenarios', file)]);
    assert.equal(r.status, 0, r.out.split('\n').slice(-4).join('\n'));
  });
}

test('saved progress in SQLite outlives the run', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'busgame-web-'));
  const data = path.join(dir, 'data');
  const first = play(['--data-dir', data, '--script',
                      script(dir, 'a.scenario', 'set-pref TotalCash int 4321\nset-pref PlayerName text Ana Lu\nwait 0.1\n')]);
  assert.equal(first.status, 0, first.out);
  const second = play(['--data-dir', data, '--script',
                       script(dir, 'b.scenario', 'expect-pref TotalCash 4321\nexpect-pref PlayerName Ana Lu\n')]);
  assert.equal(second.status, 0, second.out);
});

test('a damaged store is moved aside and the game starts empty', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'busgame-web-'));
  const data = path.join(dir, 'data');
  fs.mkdirSync(data);
  fs.writeFileSync(path.join(data, 'prefs.sqlite'), 'not a database, a note the player left here\n'.repeat(200));
  const r = play(['--data-dir', data, '--script',
                  script(dir, 'c.scenario', 'expect-absent TotalCash\nwait 5.1\nexpect-scene 1\n')], false);
  assert.equal(r.status, 0, r.out);
  assert.match(r.out, /prefs\.sqlite was unusable .*moved it to .*started empty/);
  const aside = fs.readdirSync(data).filter((f) => f.startsWith('prefs.sqlite.corrupt-'));
  assert.equal(aside.length, 1, fs.readdirSync(data).join(' '));
  assert.match(fs.readFileSync(path.join(data, aside[0]), 'utf8'), /a note the player left here/);
});
