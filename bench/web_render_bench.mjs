// The page filtering a whole recording offline beside quillmere-render
// filtering the same file: a test recording of 10 minutes at 48000 Hz (mono,
// 32-bit float, from quillmere-render test-recording), four notches at 50 Hz
// and its harmonics, Q 10 (those the page's hum finder proposes, placed as
// --notch places them). The page's time runs from the click on "Filter the
// whole file" to the download link, the WAV file's making included, in
// headless Chromium; quillmere-render's is the wall-clock time of the command
// (reading, filtering and writing the file, on one core: -j 1). Medians, for
// the clean file in 32-bit float and in 16 bits with the dither.
//
//   node bench/web_render_bench.mjs SITE QUILLMERE_RENDER [REPETITIONS]
//
// SITE is the page's folder (build/wasm/web/site/quillmere-web), and the web
// packages must be installed (npm ci in web/).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch, openOnPage, openPage, serve } from '../web/tests/browser.mjs';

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
  const { page: tab } = await openPage(browser, server.url);
  const hum = await openOnPage(tab, recording);
  if (hum.harmonics.filter((h) => h.notch).length !== 4)
    throw new Error(`the page proposes no four notches for the test recording: ${JSON.stringify(hum)}`);
  await tab.waitForFunction(() => document.body.dataset.spectrum === 'ready', { timeout: 300000 });
  const rows = [];
  // The page's sample format and quillmere-render's for the same file.
  for (const [format, tool, what] of [['float', 'float', '32-bit float'], ['16', 'pcm16', '16 bits, dithered']]) {
    await tab.$eval('#sample-format', (select, format) => {
      select.value = format;
      select.dispatchEvent(new Event('change'));
    }, format);
    const native = [], page = [];
    for (let r = 0; r < repetitions; ++r) {
      native.push(run([recording, '-o', path.join(dir, 'clean.wav'), '--notch', '50,100,150,200',
        '--sample-format', tool, '-j', '1', '-q']));
      await tab.evaluate(() => {
        document.getElementById('download').hidden = true;
        delete document.body.dataset.renderSeconds;
      });
      const started = performance.now();
      await tab.click('#render');
      await tab.waitForSelector('#download:not([hidden])', { timeout: 600000 });
      page.push((performance.now() - started) / 1000);
    }
    rows.push(`| filtering the file, ${what} | ${median(native).toFixed(2)} | ${median(page).toFixed(2)} | ` +
              `${(median(page) / median(native)).toFixed(2)} |`);
  }
  console.log(`10 minutes at 48000 Hz, mono, four notches; medians of ${repetitions}, in seconds`);
  console.log('| | quillmere-render | the page | ratio |');
  console.log('| --- | --- | --- | --- |');
  for (const row of rows)
    console.log(row);
} finally {
  await close();
  server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
