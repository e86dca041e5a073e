// The page in a real browser (headless Chromium), as a person uses it: a test
// recording with 50 Hz hum and its harmonics opened through the file input, a
// chain of notches at the hum and its harmonics, the whole file filtered and
// taken from the download link, which must be quillmere-render's output for
// the same chain bit for bit, with the hum gone and the tone kept; again with
// the network gone; listening from a position, dry or filtered; a file dropped;
// the microphone (Chromium's fake capture device playing a hummed recording)
// heard through the chain; and the page's keyboard reach, labels and contrast.
// The screenshot goes where QM_WEB_SCREENSHOT names (the README shows it).
//
//   QM_WEB_SITE=build/wasm/web/site/quillmere-web QM_RENDER=build/linux/bin/quillmere-render \
//     node --test web/tests/page.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chromiumPath, launch, openPage, serve, siteDir } from './browser.mjs';
import { assertSameChannels, levelAt, readWavFile, render, renderPath, workDir } from './fixtures.mjs';
import { readWav } from '../page/audio-file.js';
import { WaveFile } from '../page/wave-file.js';

const missing = !siteDir ? 'QM_WEB_SITE names no site' : !renderPath ? 'QM_RENDER names no quillmere-render'
  : !chromiumPath() ? 'no chromium on PATH, and QM_CHROMIUM names none' : false;

const harmonics = [50, 100, 150, 200];

// The download the page offers: its name and its bytes.
async function download(page) {
  await page.waitForSelector('#download:not([hidden])', { timeout: 60000 });
  return page.$eval('#download', async (link) => ({
    name: link.download,
    bytes: Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())),
  }));
}

async function renderOnPage(page) {
  await page.evaluate(() => {
    document.getElementById('download').hidden = true;
  });
  await page.click('#render');
  return download(page);
}

async function waitForSpectrum(page) {
  await page.waitForFunction(() => document.body.dataset.spectrum === 'ready', { timeout: 60000 });
}

// WCAG's contrast of two colours given as rgb(...) texts.
function contrast(foreground, background) {
  const luminance = (text) => {
    const [r, g, b] = text.match(/[\d.]+/g).slice(0, 3).map(Number).map((c) => {
      const v = c / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [a, b] = [luminance(foreground), luminance(background)].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
}

describe('the page in Chromium', { skip: missing }, () => {
  let server, browser, close, page, problems, dir, recording;
  before(async () => {
    dir = workDir();
    recording = path.join(dir, 'hum.wav');
    render('test-recording', '-o', recording, '--hum', '50', '--seconds', '4');
    server = await serve(siteDir);
    ({ browser, close } = await launch());
    ({ page, problems } = await openPage(browser, server.url));
    await page.setViewport({ width: 1100, height: 900 });
  });
  after(async () => {
    await close?.();
    server?.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a hummed recording: notches at the hum and its harmonics, the clean file quillmere-render\'s', async () => {
    const input = await page.$('#file');
    await input.uploadFile(recording);
    await page.waitForFunction(() => /hum\.wav: mono, 48000 Hz/.test(document.getElementById('source-status').textContent));
    await page.click('#add-harmonics');
    const chain = await page.$$eval('.notch', (rows) =>
      rows.map((row) => [row.querySelector('.cutoff').valueAsNumber, row.querySelector('.q').valueAsNumber]));
    assert.deepEqual(chain, harmonics.map((f) => [f, 10]));
    await waitForSpectrum(page);

    const { name, bytes } = await renderOnPage(page);
    assert.equal(name, 'hum-clean.wav');
    const ours = readWav(Uint8Array.from(bytes));
    const reference = path.join(dir, 'reference.wav');
    render(recording, '-o', reference, '--set', 'Q=10', ...harmonics.flatMap((f) => ['--stage', `Cutoff=${f}`]),
      '--sample-format', 'float');
    const theirs = readWavFile(reference);
    assert.equal(ours.rate, 48000);
    assertSameChannels(ours.channels, theirs.channels, 'the download');

    const [dry] = readWavFile(recording).channels, [clean] = ours.channels;
    for (const f of harmonics) {
      const drop = levelAt(dry, 48000, f) - levelAt(clean, 48000, f);
      assert.ok(drop > 30, `the hum at ${f} Hz drops by ${drop.toFixed(1)} dB`);
    }
    const tone = levelAt(dry, 48000, 440) - levelAt(clean, 48000, 440);
    assert.ok(Math.abs(tone) < 0.5, `the tone at 440 Hz is kept (${tone.toFixed(2)} dB)`);
    assert.match(await page.$eval('#response-summary', (e) => e.textContent), /notch 4: −\d/);
    assert.match(await page.$eval('#render-status', (e) => e.textContent), /hum-clean\.wav, mono, 48000 Hz, 32-bit float/);

    fs.writeFileSync(path.join(dir, 'first.wav'), Uint8Array.from(bytes));
    await page.screenshot({ path: process.env.QM_WEB_SCREENSHOT || path.join(dir, 'page.png'), fullPage: true });
    assert.deepEqual(problems, []);
  });

  // Every coding the page reads itself, read as libsndfile reads it: each
  // file's clean version is quillmere-render's for the same file.
  test('WAV files of every integer and float coding, stereo among them', async () => {
    const [hum] = readWavFile(recording).channels;
    const part = hum.subarray(0, 24000);
    const codings = [
      ['8', 1, (x) => Math.round(x * 127) + 128], ['16', 1, (x) => Math.round(x * 32767)],
      ['24', 2, (x) => Math.round(x * 8388607)], ['32', 1, (x) => Math.round(x * 2147483647)],
      ['64', 1, (x) => x * 0.75],
    ];
    try {
      for (const [depth, channels, sample] of codings)
        await cleanCoding(depth, channels, sample);
    } finally {
      await (await page.$('#file')).uploadFile(recording);
      await page.waitForFunction(() => /^hum\.wav: mono/.test(document.getElementById('source-status').textContent));
    }

    async function cleanCoding(depth, channels, sample) {
      const file = path.join(dir, `coded-${depth}.wav`);
      const wav = new WaveFile();
      const data = Array.from({ length: channels }, (_, c) => Float64Array.from(part, (x) => sample(c ? -x : x)));
      wav.fromScratch(channels, 48000, depth, data);
      fs.writeFileSync(file, wav.toBuffer());
      await (await page.$('#file')).uploadFile(file);
      await page.waitForFunction((name) => document.getElementById('source-status').textContent.startsWith(name),
        {}, `coded-${depth}.wav: ${channels === 1 ? 'mono' : '2 channels'}, 48000 Hz`);
      const { bytes } = await renderOnPage(page);
      const reference = path.join(dir, `coded-${depth}-reference.wav`);
      render(file, '-o', reference, '--set', 'Q=10', ...harmonics.flatMap((f) => ['--stage', `Cutoff=${f}`]),
        '--sample-format', 'float');
      assertSameChannels(readWav(Uint8Array.from(bytes)).channels, readWavFile(reference).channels,
        `the clean ${depth}-bit file`);
    }
  });

  test('once loaded, it works without the network', async () => {
    await page.setOfflineMode(true);
    try {
      await page.click('.notch .remove');
      await page.click('#add-notch');
      const { bytes } = await renderOnPage(page);
      const offline = readWav(Uint8Array.from(bytes));
      const reference = path.join(dir, 'offline-reference.wav');
      render(recording, '-o', reference, '--set', 'Q=10',
        ...[100, 150, 200, 400].flatMap((f) => ['--stage', `Cutoff=${f}`]), '--sample-format', 'float');
      assertSameChannels(offline.channels, readWavFile(reference).channels, 'the download made offline');
    } finally {
      await page.setOfflineMode(false);
    }
  });

  test('listening: from a position on, dry or filtered at a click without a stop', async () => {
    await page.$eval('#position', (slider) => {
      slider.value = '2';
      slider.dispatchEvent(new Event('input'));
    });
    await page.click('#play');
    await new Promise((resolve) => setTimeout(resolve, 400));
    await page.click('label[for="hear-dry"]');
    await new Promise((resolve) => setTimeout(resolve, 400));
    const state = await page.evaluate(() => ({
      time: document.getElementById('time').textContent,
      play: document.getElementById('play').textContent,
      dry: document.getElementById('hear-dry').checked,
      position: Number(document.getElementById('position').value),
    }));
    assert.equal(state.play, 'Pause');
    assert.ok(state.dry);
    assert.ok(state.position > 2.3 && state.position < 3.5, `playing on from 2 s: at ${state.position} s`);
    await page.click('#play');
    await page.click('label[for="hear-filtered"]');
  });

  test('a file dropped on the page is opened', async () => {
    const bytes = Array.from(fs.readFileSync(recording));
    await page.evaluate((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(bytes)], 'dropped.wav', { type: 'audio/wav' }));
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
    }, bytes);
    await page.waitForFunction(() => /^dropped\.wav: mono/.test(document.getElementById('source-status').textContent));
  });

  test('a file that is no audio is named and refused, the recording kept', async () => {
    const bad = path.join(dir, 'notes.wav');
    fs.writeFileSync(bad, 'these are not samples');
    await (await page.$('#file')).uploadFile(bad);
    await page.waitForFunction(() => /^notes\.wav: this browser cannot read it/.test(
      document.getElementById('source-status').textContent));
    assert.equal(await page.$eval('#render', (button) => button.disabled), false, 'the last recording stays');
  });

  test('keyboard, labels and contrast', async () => {
    // Every control has a name a screen reader reads.
    const unnamed = await page.$$eval('input, button, a[href], progress', (elements) => elements
      .filter((e) => !e.hidden && e.closest('[hidden]') === null)
      .filter((e) => {
        const labelled = (e.labels && e.labels.length > 0) || e.getAttribute('aria-label') || e.getAttribute('aria-labelledby');
        return !labelled && e.textContent.trim() === '';
      }).map((e) => e.outerHTML.slice(0, 80)));
    assert.deepEqual(unnamed, []);

    // Tab reaches every control, in the page's order, each visibly focused.
    await page.focus('body');
    const reached = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        const label = e.labels?.[0];
        const outline = e.id === 'file' ? getComputedStyle(label).outlineStyle : style.outlineStyle;
        return { key: e.id || e.className || e.tagName, outline };
      });
      if (focused.key === 'BODY' || reached.some((r) => r.key === focused.key))
        continue;
      reached.push(focused);
    }
    const keys = reached.map((r) => r.key);
    for (const key of ['file', 'microphone', 'cutoff', 'cutoff-slider', 'q', 'button remove', 'add-notch',
                       'add-harmonics', 'play', 'hear-filtered', 'position', 'render'])
      assert.ok(keys.includes(key), `Tab reaches ${key} (reached ${keys.join(', ')})`);
    for (const { key, outline } of reached)
      assert.notEqual(outline, 'none', `${key} shows its focus`);

    // Text against the background it lies on.
    const pairs = await page.$$eval('h1, h2, p, label, button, .button, legend, figcaption, output, .name', (elements) =>
      elements.filter((e) => e.offsetParent !== null && !e.disabled && e.textContent.trim() !== '').map((e) => {
        let back = e;
        while (back && getComputedStyle(back).backgroundColor.match(/rgba\(.*, 0\)|transparent/))
          back = back.parentElement;
        return { text: e.textContent.trim().slice(0, 30), color: getComputedStyle(e).color,
                 background: getComputedStyle(back ?? document.body).backgroundColor };
      }));
    for (const { text, color, background } of pairs) {
      const ratio = contrast(color, background);
      assert.ok(ratio >= 4.5, `"${text}": contrast ${ratio.toFixed(2)}`);
    }
  });
});

describe('the page on a microphone, live', { skip: missing }, () => {
  let server, browser, close, dir;
  before(async () => {
    dir = workDir();
    // Chromium's fake capture device plays a 16-bit WAV file, over and over.
    const hum = path.join(dir, 'hum.wav');
    render('test-recording', '-o', hum, '--hum', '50', '--seconds', '4');
    const { rate, channels } = readWavFile(hum);
    const wav = new WaveFile();
    wav.fromScratch(1, rate, '16', Int16Array.from(channels[0], (x) => Math.round(x * 32767)));
    fs.writeFileSync(path.join(dir, 'capture.wav'), wav.toBuffer());
    server = await serve(siteDir);
    ({ browser, close } = await launch(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-audio-capture=${path.join(dir, 'capture.wav')}`]));
  });
  after(async () => {
    await close?.();
    server?.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('the hum heard through the chain, live', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await page.click('#microphone');
    await page.waitForFunction(() => document.getElementById('microphone').getAttribute('aria-pressed') === 'true');
    await new Promise((resolve) => setTimeout(resolve, 2500));
    const { before: dry, after: wet } = await page.$eval('#live-level', (e) => ({
      before: Number(e.dataset.before), after: Number(e.dataset.after) }));
    assert.ok(dry > -60, `the hum reaches the page (${dry} dB)`);
    assert.ok(dry - wet > 20, `the chain takes ${dry - wet} dB of the hum at 50 Hz`);
    await page.click('#microphone');
    assert.equal(await page.$eval('#microphone', (b) => b.getAttribute('aria-pressed')), 'false');
    assert.deepEqual(problems, []);
  });
});
