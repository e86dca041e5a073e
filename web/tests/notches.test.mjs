// The page's notches in a real browser (headless Chromium): a notch at a
// frequency gets the Cutoff that quillmere-render's --notch gives it at the
// recording's rate, bit for bit: mains hum, its harmonics and 1 kHz at 44.1,
// 48 and 96 kHz (the cases the tool's own placement is held to), and the hum
// chains of "Harmonics of the first", as --hum HZ makes them; beyond the
// filter's reach, the end of its range, said so. A free Cutoff and Q set by
// hand sit beside placed notches in one chain, whose clean file is
// quillmere-render's for the same stages.
//
//   QM_WEB_SITE=build/wasm/web/site/quillmere-web QM_RENDER=build/linux/bin/quillmere-render \
//     node --test web/tests/notches.test.mjs
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';

import { chainOnPage, chromiumPath, openOnPage, siteDir, siteSuite } from './browser.mjs';
import {
  assertSameChannels, noise, placedCutoffs, readWavFile, renderPath, renderSays, writeFloatWav,
} from './fixtures.mjs';
import { readWav } from '../page/audio-file.js';

const missing = !siteDir ? 'QM_WEB_SITE names no site' : !renderPath ? 'QM_RENDER names no quillmere-render'
  : !chromiumPath() ? 'no chromium on PATH, and QM_CHROMIUM names none' : false;

const rates = [44100, 48000, 96000];
const frequencies = [50, 60, 100, 120, 150, 1000];

describe('the page places notches as quillmere-render does', { skip: missing }, () => {
  const site = siteSuite();

  // A recording of noise at rate (no hum in it, so the chain stays), opened
  // through the file input.
  async function open(rate) {
    const file = path.join(site.dir, `noise-${rate}.wav`);
    writeFloatWav(file, rate, [noise(Math.round(1.5 * rate), rate, 0.1)]);
    await openOnPage(site.page, file);
    return file;
  }

  // Row index's field and what it says it does: its Cutoff (the 32-bit
  // float's value) and its text.
  const setRow = (index, selector, value) => site.page.$$eval('.notch', (rows, index, selector, value) => {
    const field = rows[index].querySelector(selector);
    field.value = value;
    field.dispatchEvent(new Event(field.tagName === 'SELECT' ? 'change' : 'input'));
  }, index, selector, String(value));
  const placed = () => site.page.$$eval('.notch .placed', (outputs) =>
    outputs.map((o) => ({ cutoff: Number(o.dataset.cutoff), text: o.textContent })));

  function assertPlacedAs(ours, theirs, what) {
    assert.equal(ours.length, theirs.length, `${what}: ${theirs.length} notches`);
    ours.forEach(({ cutoff, text }, i) => {
      assert.equal(cutoff, Math.fround(Number(theirs[i])), `${what}, notch ${i + 1}: Cutoff ${cutoff}, not ${theirs[i]}`);
      assert.ok(text.startsWith(`Cutoff ${theirs[i]} Hz: the notch lies at `), `${what}, notch ${i + 1}: ${text}`);
    });
  }

  test('a notch at a frequency, and the hum chains, at each rate', async () => {
    while ((await site.page.$$('.notch')).length > 1)
      await site.page.click('.notch .remove');
    await setRow(0, '.kind', 'at');
    for (const rate of rates) {
      const file = await open(rate);
      const out = path.join(site.dir, 'out.wav');
      const theirs = placedCutoffs(renderSays(file, '-o', out, '--notch', frequencies.join(',')));
      for (const [i, hz] of frequencies.entries()) {
        await setRow(0, '.frequency', hz);
        assertPlacedAs(await placed(), [theirs[i]], `${hz} Hz at ${rate} Hz`);
      }
      for (const hum of [49.93, 60.02]) {
        await setRow(0, '.frequency', hum);
        await site.page.click('#add-harmonics');
        assertPlacedAs(await placed(), placedCutoffs(renderSays(file, '-o', out, '--hum', String(hum))),
          `hum at ${hum} Hz with 3 harmonics, at ${rate} Hz`);
        while ((await site.page.$$('.notch')).length > 1)
          await site.page.click('.notch .remove');
      }
    }

    // Beyond what the filter reaches at 96 kHz (its notch lies no higher
    // than 19953.5 Hz there): the top of the range, said so.
    await setRow(0, '.frequency', 20000);
    const [{ cutoff, text }] = await placed();
    assert.equal(cutoff, 20000);
    assert.match(text, /^Beyond the filter's reach at 96000 Hz: Cutoff 20000 Hz, where the notch lies at 19953\.54 Hz\.$/);
    assert.deepEqual(site.problems, []);
  });

  test('placed notches beside a free Cutoff and Q: the clean file quillmere-render\'s', async () => {
    const file = await open(44100);
    await setRow(0, '.frequency', 49.93);
    await site.page.click('#add-harmonics');
    await setRow(2, '.kind', 'cutoff');
    await setRow(2, '.q', 4.5);
    await setRow(3, '.frequency', 201.5);
    assert.deepEqual(await chainOnPage(site.page), [['at', 49.93, 10], ['at', 99.86, 10], ['cutoff', 149.79, 4.5], ['at', 201.5, 10]]);
    const [, , free] = await placed();
    assert.match(free.text, /^At 44100 Hz the notch lies at 149\.\d+ Hz\.$/);
    assert.equal(free.cutoff, 49.93 * 3, 'a free Cutoff as the first notch\'s harmonic gave it');

    await site.page.click('#render');
    await site.page.waitForSelector('#download:not([hidden])', { timeout: 60000 });
    const bytes = await site.page.$eval('#download', async (link) =>
      Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())));
    const reference = path.join(site.dir, 'reference.wav');
    renderSays(file, '-o', reference, '-q', '--sample-format', 'float', '--set', 'Q=10',
      '--stage', `notch=${49.93}`, '--stage', `notch=${49.93 * 2}`, '--stage', `Cutoff=${49.93 * 3},Q=4.5`,
      '--stage', 'notch=201.5');
    assertSameChannels(readWav(Uint8Array.from(bytes)).channels, readWavFile(reference).channels, 'the clean file');
    assert.deepEqual(site.problems, []);
  });
});
