// The page in a real browser (headless Chromium), as a person uses it: a test
// recording with 50 Hz hum and its harmonics opened through the file input,
// the hum found and a notch proposed at it and at each harmonic, the whole
// file filtered and taken from the download link, which must be
// quillmere-render's output for the same file with --hum auto (the same chain,
// found by the tool) bit for bit, with the hum gone and the tone kept; a
// recording that clips, downloaded in 24 and 16 bits, held to the tool's
// dithered output in each; again with the network gone; listening from a
// position, dry or filtered; a file dropped; the microphone (Chromium's fake
// capture device playing a hummed recording) heard through the chain; and the
// page's keyboard reach, labels and contrast.
// The screenshot goes where QM_WEB_SCREENSHOT names (the README shows it).
//
//   QM_WEB_SITE=build/wasm/web/site/quillmere-web QM_RENDER=build/linux/bin/quillmere-render \
//     node --test web/tests/page.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chainOnPage, chromiumPath, launch, openOnPage, openPage, serve, siteDir } from './browser.mjs';
import {
  assertSameChannels, hummed, levelAt, readWavFile, render, renderPath, renderRun, workDir, writeFloatWav,
} from './fixtures.mjs';
import { readWav } from '../page/audio-file.js';
import { integerSamples } from '../page/integer-samples.js';
import { WaveFile } from '../page/wave-file.js';

const missing = !siteDir ? 'QM_WEB_SITE names no site' : !renderPath ? 'QM_RENDER names no quillmere-render'
  : !chromiumPath() ? 'no chromium on PATH, and QM_CHROMIUM names none' : false;

const harmonics = [50, 100, 150, 200];
// quillmere-render's arguments for the chain the page proposes for the hum.
const placedHarmonics = ['--notch', harmonics.join(',')];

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

  test('a hummed recording: the hum found, the clean file quillmere-render\'s --hum auto', async () => {
    const hum = await openOnPage(page, recording);
    assert.ok(hum.found);
    assert.match(await page.$eval('#source-status', (e) => e.textContent), /^hum\.wav: mono, 48000 Hz/);
    assert.match(await page.$eval('#hum-status', (e) => e.textContent),
      /^Hum at 50 Hz \(50 Hz mains\) in the first 4\.00 s; 4 notches at it and its harmonics, proposed below\.$/);
    assert.deepEqual(await chainOnPage(page), harmonics.map((f) => ['at', f, 10]));
    await waitForSpectrum(page);

    const { name, bytes } = await renderOnPage(page);
    assert.equal(name, 'hum-clean.wav');
    const ours = readWav(Uint8Array.from(bytes));
    const reference = path.join(dir, 'reference.wav');
    render(recording, '-o', reference, '--hum', 'auto', '--sample-format', 'float');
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
      render(file, '-o', reference, ...placedHarmonics, '--sample-format', 'float');
      assertSameChannels(readWav(Uint8Array.from(bytes)).channels, readWavFile(reference).channels,
        `the clean ${depth}-bit file`);
    }
  });

  // The clean file in integers as quillmere-render writes them: a stereo
  // recording whose first channel starts in digital silence (which must stay
  // silence) and whose second holds a tone loud enough to clip, filtered,
  // written at 24 bits, then at 16 without filtering again, each held to the
  // tool's output for the same file and chain (--hum auto) sample for sample,
  // the dither's noise among them.
  test('the download in 24 and 16 bits, dithered as quillmere-render dithers', async () => {
    const rate = 48000, length = 2 * rate;
    const hum = hummed(length, rate, 50, 4);
    const silent = hum.map((x, i) => (i < rate / 4 ? 0 : x));
    const loud = Float32Array.from(hum, (x, i) => 1.2 * Math.sin((2 * Math.PI * 440 * i) / rate) + 0.1 * x);
    const file = path.join(dir, 'loud.wav');
    writeFloatWav(file, rate, [silent, loud]);
    assert.ok((await openOnPage(page, file)).found);
    const chooseFormat = (value) => page.$eval('#sample-format', (select, value) => {
      document.getElementById('download').hidden = true;
      select.value = value;
      select.dispatchEvent(new Event('change'));
    }, value);
    const downloads = {};
    try {
      for (const [bits, tool] of [[24, 'pcm24'], [16, 'pcm16']]) {
        await chooseFormat(String(bits));
        const { name, bytes } = bits === 24 ? await renderOnPage(page) : await download(page);
        downloads[bits] = bytes;
        assert.equal(name, 'loud-clean.wav');
        const ours = readWav(Uint8Array.from(bytes));
        const reference = path.join(dir, `loud-${bits}.wav`);
        const { err: warned } = renderRun(file, '-o', reference, '-q', '--hum', 'auto', '--sample-format', tool);
        const theirs = readWavFile(reference);
        assert.equal(new WaveFile(Uint8Array.from(bytes)).fmt.bitsPerSample, bits);
        assertSameChannels(ours.channels, theirs.channels, `the ${bits}-bit download`);
        assert.ok(ours.channels[0].subarray(0, rate / 4).every((x) => x === 0), 'silence stays silence');
        const clipped = Number(/: (\d+) samples clipped at full scale/.exec(warned)?.[1]);
        assert.ok(clipped > 0, `quillmere-render clips: ${warned}`);
        assert.match(await page.$eval('#render-status', (e) => e.textContent),
          new RegExp(`loud-clean\\.wav, 2 channels, 48000 Hz, ${bits}-bit, dithered\\. ${clipped} samples clipped at full scale\\.$`));
      }
      // A format chosen while the file is being filtered: the last file is
      // not offered meanwhile, and the new one comes in the format chosen,
      // the same bytes as before.
      const meanwhile = await page.evaluate(() => {
        document.getElementById('download').hidden = true;
        document.getElementById('render').click();
        const select = document.getElementById('sample-format');
        select.value = '24';
        select.dispatchEvent(new Event('change'));
        return { hidden: document.getElementById('download').hidden,
                 status: document.getElementById('render-status').textContent };
      });
      assert.deepEqual(meanwhile, { hidden: true, status: 'Filtering…' });
      assert.deepEqual((await download(page)).bytes, downloads[24]);
    } finally {
      await chooseFormat('float');
      await openOnPage(page, recording);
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
      render(recording, '-o', reference, '--notch', '100,150,200,400', '--sample-format', 'float');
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
    const unnamed = await page.$$eval('input, select, button, a[href], progress', (elements) => elements
      .filter((e) => !e.hidden && e.closest('[hidden]') === null)
      .filter((e) => {
        const labelled = (e.labels && e.labels.length > 0) || e.getAttribute('aria-label') || e.getAttribute('aria-labelledby');
        return !labelled && e.textContent.trim() === '';
      }).map((e) => e.outerHTML.slice(0, 80)));
    assert.deepEqual(unnamed, []);

    // Tab reaches every control, in the page's order, each visibly focused.
    await page.focus('body');
    const reached = [];
    for (let i = 0; i < 60; ++i) {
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
    for (const key of ['file', 'microphone', 'kind', 'frequency', 'frequency-slider', 'q', 'button remove', 'add-notch',
                       'add-harmonics', 'use-hum', 'play', 'hear-filtered', 'position', 'render', 'sample-format'])
      assert.ok(keys.includes(key), `Tab reaches ${key} (reached ${keys.join(', ')})`);
    for (const { key, outline } of reached)
      assert.notEqual(outline, 'none', `${key} shows its focus`);

    // Text against the background it lies on.
    const pairs = await page.$$eval('h1, h2, p, label, button, .button, legend, figcaption, output, .name, th, td, select', (elements) =>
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

// The ties the page's download can never show the tool making: a sample whose
// dither's noise takes it exactly half way between two integers goes to the
// even one. The noise comes from PCG32 done here in BigInt, from the tool's
// seed, two draws a sample in the order of the interleaved frames; each
// sample is made to land on a tie where a float can hold it (about one in a
// thousand), and is left at silence, which takes no noise but draws it, where
// not.
test('integer samples: a dithered sample half way between two integers goes to the even one', () => {
  let state = 0x853c49e6748fea9bn;
  const uniform = () => {
    const old = state;
    state = (old * 6364136223846793005n + 1442695040888963407n) & 0xffffffffffffffffn;
    const shifted = Number((((old >> 18n) ^ old) >> 27n) & 0xffffffffn), rotation = Number(old >> 59n);
    return ((shifted >>> rotation) | (shifted << ((32 - rotation) & 31))) >>> 0;
  };
  // Half way between, and the even integer each goes to.
  const ties = [[0.5, 0], [2.5, 2], [-1.5, -2], [-3.5, -4], [-0.5, 0]];
  for (const bits of [16, 24]) {
    state = 0x853c49e6748fea9bn;
    const scale = 2 ** (bits - 1), frames = 65536;
    const channels = [new Float32Array(frames), new Float32Array(frames)], expected = [new Int32Array(frames), new Int32Array(frames)];
    let found = 0;
    for (let i = 0; i < frames; ++i) {
      for (let c = 0; c < 2; ++c) {
        const noise = (uniform() - uniform()) / 2 ** 32;
        const [half, even] = ties[(2 * i + c) % ties.length];
        const x = Math.fround((half - noise) / scale);
        if (x * scale + noise === half) {
          channels[c][i] = x;
          expected[c][i] = even;
          ++found;
        }
      }
    }
    assert.ok(found > 50, `${found} ties at ${bits} bits`);
    const { integers, clipped } = integerSamples(channels, bits);
    assert.equal(clipped, 0);
    for (let c = 0; c < 2; ++c)
      assert.deepEqual(integers[c], expected[c], `channel ${c + 1} at ${bits} bits`);
  }
});
