// The page filtering a whole recording offline beside quillmere-render
// filtering the same file: a test recording of 10 minutes at 48000 Hz (mono,
// 32-bit float, from quillmere-render test-recording), four notches at 50 Hz
// and its harmonics, Q 10. The page's time runs from the click on "Filter the
// whole file" to the download link, the WAV file's making included, in
// headless Chromium; quillmere-render's is the wall-clock time of the command
// (reading, filtering and writing the file, on one core: -j 1). Medians.
//
//   node bench/web_render_bench.mjs SITE QUILLMERE_RENDER [REPETITIONS]
//
// SITE is the page's folder (build/wasm/web/site/quillmere-web), and the web
// packages must be installed (npm ci in web/).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch, openPage, serve } from '../web/tests/browser.mjs';

const [site, render, repetitionsText = '3'] = process.argv.slice(2);
const repetitions = Number(repetitionsText);
if (!site || !render || !Number.isInteger(repetitions) || repetitions < 1) {
  console.error('usage: node bench/web_render_bench.mjs SITE QUILLMERE_RENDER [REPETITIONS]');
  process.exit(2);
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-render-bench-'));
const recording = path.join(dir, 'ten-minutes.wav');
const run = (args) => {
  const started = performance.now();
  const done = spawnSync(render, args, { encoding: 'utf8' });
  if (done.status !== 0)
    throw new Error(`quillmere-render ${args.join(' ')}: ${done.stderr}`);
  return (performance.now() - started) / 1000;
};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serve(site);
const { browser, close } = await launch();
try {
  run(['test-recording', '-o', recording, '--seconds', '600']);
  const native = [], page = [];
  const { page: tab } = await openPage(browser, server.url);
  await (await tab.$('#file')).uploadFile(recording);
  await tab.waitForFunction(() => /ten-minutes\.wav: mono/.test(document.getElementById('source-status').textContent),
    { timeout: 120000 });
  await tab.click('#add-harmonics');
  await tab.waitForFunction(() => document.body.dataset.spectrum === 'ready', { timeout: 300000 });
  for (let r = 0; r < repetitions; ++r) {
    native.push(run([recording, '-o', path.join(dir, 'clean.wav'), '--set', 'Q=10', '--stage', 'Cutoff=50',
      '--stage', 'Cutoff=100', '--stage', 'Cutoff=150', '--stage', 'Cutoff=200', '--sample-format', 'float',
      '-j', '1', '-q']));
    await tab.evaluate(() => {
      document.getElementById('download').hidden = true;
      delete document.body.dataset.renderSeconds;
    });
    const started = performance.now();
    await tab.click('#render');
    await tab.waitForSelector('#download:not([hidden])', { timeout: 600000 });
    page.push((performance.now() - started) / 1000);
  }
  console.log(`10 minutes at 48000 Hz, mono, four notches; medians of ${repetitions}, in seconds`);
  console.log('| | quillmere-render | the page | ratio |');
  console.log('| --- | --- | --- | --- |');
  console.log(`| filtering the file | ${median(native).toFixed(2)} | ${median(page).toFixed(2)} | ` +
              `${(median(page) / median(native)).toFixed(2)} |`);
} finally {
  await close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
