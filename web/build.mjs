// Builds quillmere's web packages from the module that the WebAssembly build
// made (quillmere.wasm):
//
//   node web/build.mjs WASM NOTCH_MODEL OUT VERSION [--pack DIST]
//
// OUT/package: the AudioWorklet node's npm package (node/: the ES module, its
// TypeScript declarations, its README; the module beside them), and
// OUT/site/quillmere-web: the page as a static site, its script and styles
// bundled by esbuild with every library it uses (from npm, pinned in
// package-lock.json), so that it asks for nothing beyond its own files. The
// node's module is a file of its own in the site, since the audio worklet
// loads it by its address; so is NOTCH_MODEL (notch-model.wasm, which the
// WebAssembly build makes beside WASM), where the page places its notches.
// With --pack, npm pack writes the package's tarball into DIST. VERSION is the
// project's (1.3.0.1); npm's versions have three numbers, so the package's is
// 1.3.0-1.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import * as esbuild from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));
const [wasm, notchModel, out, version, packOption, dist] = process.argv.slice(2);

function fail(message) {
  console.error(`build.mjs: ${message}`);
  process.exit(1);
}

if (!wasm || !notchModel || !out || !version || (packOption !== undefined && (packOption !== '--pack' || !dist)))
  fail('usage: node web/build.mjs WASM NOTCH_MODEL OUT VERSION [--pack DIST]');
for (const module of [wasm, notchModel]) {
  if (!fs.existsSync(module))
    fail(`${module}: no such module (the WebAssembly build makes it)`);
}
const versionParts = /^(\d+)\.(\d+)\.(\d+)(?:\.(\d+))?$/.exec(version);
if (!versionParts)
  fail(`${version}: not a version of three or four numbers`);
const [, major, minor, patch, tweak] = versionParts;
const npmVersion = `${major}.${minor}.${patch}${tweak === undefined ? '' : `-${tweak}`}`;

// A folder made afresh.
function fresh(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// ---------------------------------------------------------------------------
// The npm package. Its declarations are read as TypeScript once, so that a
// slip in them stops the build rather than a developer's.

try {
  await esbuild.transform(fs.readFileSync(path.join(here, 'node', 'quillmere.d.ts'), 'utf8'), { loader: 'ts' });
} catch (error) {
  fail(`node/quillmere.d.ts: ${error.message}`);
}
const packageDir = fresh(path.join(out, 'package'));
for (const file of ['quillmere.js', 'quillmere.d.ts', 'README.md'])
  fs.copyFileSync(path.join(here, 'node', file), path.join(packageDir, file));
fs.copyFileSync(wasm, path.join(packageDir, 'quillmere.wasm'));
fs.copyFileSync(path.join(here, '..', 'packaging', 'copyright'), path.join(packageDir, 'LICENSE'));
const manifest = JSON.parse(fs.readFileSync(path.join(here, 'node', 'package.json'), 'utf8'));
manifest.version = npmVersion;
fs.writeFileSync(path.join(packageDir, 'package.json'), JSON.stringify(manifest, null, 2) + '\n');

// ---------------------------------------------------------------------------
// The site.

const site = fresh(path.join(out, 'site', 'quillmere-web'));
fs.copyFileSync(path.join(here, 'node', 'quillmere.js'), path.join(site, 'quillmere.js'));
fs.copyFileSync(wasm, path.join(site, 'quillmere.wasm'));
fs.copyFileSync(notchModel, path.join(site, 'notch-model.wasm'));
const html = fs.readFileSync(path.join(here, 'page', 'index.html'), 'utf8').replaceAll('@VERSION@', version);
fs.writeFileSync(path.join(site, 'index.html'), html);
await esbuild.build({
  entryPoints: { app: path.join(here, 'page', 'main.js'), style: path.join(here, 'page', 'style.css') },
  bundle: true,
  format: 'esm',
  target: ['chrome114', 'firefox115', 'safari16'],
  minify: true,
  legalComments: 'linked',
  external: ['./quillmere.js'],
  outdir: site,
  logLevel: 'warning',
});

// Every file and folder made with the same mode whatever the umask, so that the
// zip and the tarball of the same commit are the same bytes.
function settleModes(dir) {
  fs.chmodSync(dir, 0o755);
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const at = path.join(dir, entry.name);
    if (entry.isDirectory())
      settleModes(at);
    else
      fs.chmodSync(at, 0o644);
  }
}
settleModes(packageDir);
settleModes(site);

// ---------------------------------------------------------------------------
// The tarball.

if (dist) {
  fs.mkdirSync(dist, { recursive: true });
  const packed = spawnSync('npm', ['pack', '--pack-destination', path.resolve(dist), '--silent'],
    { cwd: packageDir, encoding: 'utf8' });
  if (packed.status !== 0)
    fail(`npm pack failed: ${packed.stderr}`);
  console.log(`wrote ${path.join(dist, packed.stdout.trim())}`);
}
