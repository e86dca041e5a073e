// Recordings and quillmere-render's output for the browser tests: WAV files
// read and written by wavefile, and the native plug-in run through
// quillmere-render (QM_RENDER names it; it loads the plug-in its build tree
// holds) with the same settings as the browser is given.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { readWav } from '../page/audio-file.js';
import { WaveFile } from '../page/wave-file.js';


export const renderPath = process.env.QM_RENDER;

export function workDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-browser-'));
}

// A WAV file of 32-bit float samples, one Float32Array per channel.
export function writeFloatWav(file, rate, channels) {
  const wav = new WaveFile();
  wav.fromScratch(channels.length, rate, '32f', channels);
  fs.writeFileSync(file, wav.toBuffer());
}

// A WAV file's channels as 32-bit floats, read as the page reads one.
export function readWavFile(file) {
  const recording = readWav(new Uint8Array(fs.readFileSync(file)));
  assert.ok(recording, `${file}: a WAV file of integer or float samples`);
  return recording;
}

// quillmere-render with args (quiet, when it filters); fails the test, with
// what it said, unless it succeeds.
export function render(...args) {
  const quiet = args[0] === 'test-recording' ? [] : ['-q'];
  renderRun(...args, ...quiet);
}

// What quillmere-render with args writes: { out, err }, its standard output
// (a closing line, a report) and its standard error (a warning); fails the
// test unless it succeeds.
export function renderRun(...args) {
  const run = spawnSync(renderPath, args, { encoding: 'utf8' });
  assert.equal(run.status, 0, `quillmere-render ${args.join(' ')}: ${run.stderr}`);
  return { out: run.stdout, err: run.stderr };
}

export const renderSays = (...args) => renderRun(...args).out;

// The Cutoffs that a closing line names for the notches it placed, as it
// writes them: "Cutoff=50.009247 Hz for the notch at 50 Hz" gives 50.009247.
export const placedCutoffs = (line) => Array.from(line.matchAll(/Cutoff=([\d.]+) Hz for the notch at /g), (m) => m[1]);

// Speech at rate, made by espeak-ng and resampled by sox into dir, its peak
// at half of full scale; as quillmere-render's hum tests make theirs.
export function speech(dir, rate) {
  const spoken = path.join(dir, 'speech.wav'), resampled = path.join(dir, `speech-${rate}.wav`);
  const run = (program, ...args) => {
    const ran = spawnSync(program, args, { encoding: 'utf8' });
    assert.equal(ran.status, 0, `${program} ${args.join(' ')}: ${ran.error ?? ran.stderr}`);
  };
  if (!fs.existsSync(spoken)) {
    run('espeak-ng', '-w', spoken, 'Every word stays clear while the hum goes away. The quick brown fox jumps over ' +
      'the lazy dog, and then it runs back into the wood to rest in the shade of an old oak tree.');
  }
  run('sox', spoken, '-r', String(rate), '-e', 'floating-point', '-b', '32', resampled);
  const [samples] = readWavFile(resampled).channels;
  const peak = samples.reduce((top, s) => Math.max(top, Math.abs(s)), 0);
  return samples.map((s) => s * (0.5 / peak));
}

// Hum of fundamental hz, amplitude level, with its harmonics 2 to 5 each 0.6
// times the one below, added to samples (a copy) at rate, from sample from on.
export function withHum(samples, hz, level, rate, from = 0) {
  const hummed = samples.slice();
  for (let i = from; i < hummed.length; ++i) {
    let hum = 0;
    for (let k = 1, amplitude = level; k <= 5; ++k, amplitude *= 0.6)
      hum += amplitude * Math.sin(2 * Math.PI * hz * k * (i / rate) + k);
    hummed[i] += hum;
  }
  return hummed;
}

// Noise in [-1, 1) from integers alone, as the native tests make it.
export function noise(count, seed = 1, gain = 1) {
  const samples = new Float32Array(count);
  for (let i = 0; i < count; ++i) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    samples[i] = ((seed | 0) >> 8) * 2 ** -23 * gain;
  }
  return samples;
}

// Hum at f and its first harmonics over quiet noise.
export function hummed(count, rate, f, seed) {
  const samples = noise(count, seed, 0.05);
  for (let i = 0; i < count; ++i) {
    for (let h = 1; h <= 4; ++h)
      samples[i] += (0.3 / h) * Math.sin((2 * Math.PI * f * h * i) / rate);
  }
  return samples;
}

export const bitsOf = (samples) => new Uint32Array(samples.buffer, samples.byteOffset, samples.length);

// The same bits in every sample of every channel.
export function assertSameChannels(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} channels, not ${expected.length}`);
  actual.forEach((channel, c) => {
    assert.equal(channel.length, expected[c].length, `${what}, channel ${c}: the length`);
    const a = bitsOf(channel), e = bitsOf(expected[c]);
    const first = a.findIndex((bits, i) => bits !== e[i]);
    assert.equal(first, -1, first < 0 ? '' :
      `${what}, channel ${c}: sample ${first} is ${channel[first]}, not ${expected[c][first]}`);
  });
}

// The level of a frequency in samples, in dB: one bin of the DFT over a whole
// number of its periods in the middle half of the recording.
export function levelAt(samples, rate, frequency) {
  const period = rate / frequency;
  const count = Math.round(Math.floor(samples.length / 2 / period) * period);
  const start = Math.floor((samples.length - count) / 2);
  let re = 0, im = 0;
  for (let i = 0; i < count; ++i) {
    const phase = (2 * Math.PI * frequency * i) / rate;
    re += samples[start + i] * Math.cos(phase);
    im -= samples[start + i] * Math.sin(phase);
  }
  return 20 * Math.log10((2 * Math.hypot(re, im)) / count);
}
