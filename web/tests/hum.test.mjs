// The page's hum finder in a real browser (headless Chromium), on recordings
// opened through its file input: espeak-ng's speech with hum of known
// frequency and harmonics at several levels and rates, speech and noise
// without hum, a stereo file, one shorter than the finder's window and one
// longer than the minute it looks at. For each, the page finds what
// quillmere-render's hum finder finds in the same file: its JSON (`hum
// --json`) to the digits it gives (the fundamental to 0.01 Hz, each harmonic,
// which are worth a notch, the levels to 0.1 dB), and the levels within 1e-9
// dB of the tool's finder at full precision (web_hum_finder, which
// QM_HUM_FINDER names; the FFTs differ in their last bits, which moves a level
// by some 1e-13 dB); and it proposes a notch for each harmonic worth one.
//
//   QM_WEB_SITE=build/wasm/web/site/quillmere-web QM_RENDER=build/linux/bin/quillmere-render \
//     QM_HUM_FINDER=build/linux/tests/web/web_hum_finder node --test web/tests/hum.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';

import { chainOnPage, chromiumPath, openOnPage, siteDir, siteSuite } from './browser.mjs';
import { noise, renderPath, renderSays, speech, withHum, writeFloatWav } from './fixtures.mjs';

const missing = !siteDir ? 'QM_WEB_SITE names no site' : !renderPath ? 'QM_RENDER names no quillmere-render'
  : !chromiumPath() ? 'no chromium on PATH, and QM_CHROMIUM names none' : false;
const fullPrecision = process.env.QM_HUM_FINDER;

// A level as quillmere-render's JSON gives it: to 0.1 dB, halves away from 0.
const tenths = (db) => (Math.sign(db) * Math.round(Math.abs(db) * 10)) / 10;

// The tool's finder at full precision: { found, seconds, fundamentalHz, harmonics }.
function nativeFinding(file) {
  const run = spawnSync(fullPrecision, [file], { encoding: 'utf8' });
  assert.equal(run.status, 0, `web_hum_finder ${file}: ${run.stderr}`);
  const [head, ...rows] = run.stdout.trim().split('\n').map((line) => line.split(' ').map(Number));
  return {
    found: head[0] === 1, seconds: head[1], fundamentalHz: head[2],
    harmonics: rows.map(([number, hz, levelDb, notch]) => ({ number, hz, levelDb, notch: notch === 1 })),
  };
}

function assertSameFinding(ours, file, what) {
  const [theirs] = JSON.parse(renderSays('hum', '--json', file));
  assert.equal(ours.found, theirs.hum, `${what}: hum found (${JSON.stringify(theirs)})`);
  assert.equal(Math.round(ours.seconds * 100) / 100, theirs.seconds, `${what}: the seconds analysed`);
  if (theirs.hum) {
    assert.equal(ours.fundamentalHz, theirs.fundamental_hz, `${what}: the fundamental`);
    assert.equal(ours.mainsHz, theirs.mains_hz, `${what}: the mains`);
    assert.deepEqual(ours.harmonics.map(({ number, hz, levelDb, notch }) => ({ number, hz, level_db: tenths(levelDb), notch })),
      theirs.harmonics, `${what}: the harmonics`);
  } else {
    assert.deepEqual(ours.harmonics, [], `${what}: no harmonics without hum`);
  }
  if (!fullPrecision)
    return;
  const native = nativeFinding(file);
  assert.equal(ours.seconds, native.seconds, `${what}: the seconds, at full precision`);
  assert.equal(ours.fundamentalHz, native.fundamentalHz, `${what}: the fundamental (or the best candidate)`);
  assert.equal(ours.harmonics.length, native.harmonics.length, `${what}: the harmonics`);
  ours.harmonics.forEach((h, i) => {
    const off = Math.abs(h.levelDb - native.harmonics[i].levelDb);
    assert.ok(off <= 1e-9, `${what}, harmonic ${h.number}: ${h.levelDb} dB, the tool's ${native.harmonics[i].levelDb} dB`);
  });
}

describe('the page finds the hum as quillmere-render does', { skip: missing }, () => {
  const site = siteSuite();

  // Each a recording (one Float32Array a channel) at its rate, written as a
  // 32-bit float WAV file that both read.
  const recordings = () => {
    const speech44 = speech(site.dir, 44100), speech48 = speech(site.dir, 48000);
    const quiet = noise(speech48.length, 8, 0.01);
    const low = noise(70 * 8000, 9, 0.01);
    return [
      ['49.93 Hz at -20 dB', 48000, [withHum(speech48, 49.93, 0.1, 48000)]],
      ['49.93 Hz at -40 dB', 48000, [withHum(speech48, 49.93, 0.01, 48000)]],
      ['49.93 Hz at -54 dB, 44.1 kHz', 44100, [withHum(speech44, 49.93, 0.002, 44100)]],
      ['60.02 Hz at -20 dB, 44.1 kHz', 44100, [withHum(speech44, 60.02, 0.1, 44100)]],
      ['60.02 Hz at -40 dB', 48000, [withHum(speech48, 60.02, 0.01, 48000)]],
      ['60.02 Hz at -54 dB', 48000, [withHum(speech48, 60.02, 0.002, 48000)]],
      ['stereo, 60.02 Hz in one channel', 48000, [withHum(speech48, 60.02, 0.01, 48000), speech48]],
      ['2.5 s, shorter than a window', 8000, [withHum(low.subarray(0, 20000), 59.97, 0.05, 8000)]],
      ['70 s, the hum from 61 s on', 8000, [withHum(low, 59.97, 0.05, 8000, 61 * 8000)]],
      ['speech', 48000, [speech48]],
      ['noise', 48000, [noise(speech48.length, 7)]],
      ['speech in noise', 48000, [speech48.map((s, i) => s + quiet[i])]],
    ];
  };

  test('in speech with hum, and none in speech and noise without', async () => {
    const found = [];
    for (const [what, rate, channels] of recordings()) {
      const file = path.join(site.dir, `${what.replace(/[^\w.-]+/g, '_')}.wav`);
      writeFloatWav(file, rate, channels);
      const ours = await openOnPage(site.page, file);
      assertSameFinding(ours, file, what);
      found.push(ours.found);

      // A notch proposed at each harmonic worth one, Q 10; without hum the
      // chain stays as it was.
      const notches = await chainOnPage(site.page);
      const proposed = ours.harmonics.filter((h) => h.notch).map((h) => ['at', h.hz, 10]);
      if (ours.found)
        assert.deepEqual(notches, proposed, `${what}: the chain proposed`);
      assert.match(await site.page.$eval('#hum-status', (e) => e.textContent),
        ours.found ? new RegExp(`^Hum at ${ours.fundamentalHz} Hz \\(${ours.mainsHz} Hz mains\\)`) : /^No mains hum in the first/);
    }
    assert.deepEqual(found, [true, true, true, true, true, true, true, true, false, false, false, false]);
    assert.deepEqual(site.problems, []);
  });

  test('a recording too short to tell is said to be, the chain kept', async () => {
    const file = path.join(site.dir, 'blip.wav');
    writeFloatWav(file, 48000, [noise(24000, 3, 0.1)]);
    const chain = await chainOnPage(site.page);
    const ours = await openOnPage(site.page, file);
    assert.equal(ours.failure, 'it holds less than the second that finding hum needs');
    assert.equal(await site.page.$eval('#hum-status', (e) => e.textContent),
      'No hum can be looked for in blip.wav: it holds less than the second that finding hum needs.');
    assert.deepEqual(await chainOnPage(site.page), chain);
  });
});
