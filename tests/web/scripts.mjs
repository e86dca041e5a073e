// What the tests of the WebAssembly modules share: bits and fingerprints, the
// native tests' inputs, and scripts, the commands a host gives an instance,
// run through a module in node and through the native reference program
// (native_engine.cpp, which documents each command) alike.
//
// A script is a list of commands, each an array:
//   ['rate', hz] (first), ['activate', hz], ['set', index, value],
//   ['path', name], ['frame', 0|1], ['process', count, block, inPlace],
//   ['plain', id, value], ['norm', id, value], ['value', id], ['reset'],
//   ['save'], ['load', bytes], ['text', id, normalised], ['parse', id, text]
// The blocks read the script's input in turn; the commands that answer add a
// line to the run's log, in the native program's form.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// NotchPath's values (src/dsp/notch_paths.h); -1 is the binding's process.
export const paths = { engineProcess: -1, reference: 0, portable: 1, sse2: 2, avx2: 3, simd128: 4 };

// The parameters' ids (src/params/parameters.h).
export const cutoffId = 0x6a566fcd;
export const qId = 113;

// ---------------------------------------------------------------------------
// Bits and fingerprints.

export const bitsOf = (samples) => new Uint32Array(samples.buffer, samples.byteOffset, samples.length);
export const hex = (bits) => '0x' + bits.toString(16).padStart(8, '0');
export function floatOfBits(bits) {
  return new Float32Array(new Uint32Array([bits]).buffer)[0];
}
const floatBitsText = (value) => bitsOf(new Float32Array([value]))[0].toString(16);
const doubleBitsText = (value) => {
  const words = new Uint32Array(new Float64Array([value]).buffer);
  return words[1].toString(16).padStart(8, '0') + words[0].toString(16).padStart(8, '0');
};
const bytesText = (bytes) => [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');

// FNV-1a over the samples' bytes, as tests/support/fingerprint.h computes it.
export function fingerprint(samples) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash;
}

// The same bits in every sample, a NaN matching any NaN (the sign of a NaN made
// by an invalid operation is the processor's).
export function assertSameSamples(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} samples, not ${expected.length}`);
  const a = bitsOf(actual), e = bitsOf(expected);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== e[i] && !(Number.isNaN(actual[i]) && Number.isNaN(expected[i])))
      assert.fail(`${what}: sample ${i} is ${hex(a[i])} (${actual[i]}), not ${hex(e[i])} (${expected[i]})`);
  }
}

export const countDenormals = (samples) =>
  samples.reduce((n, x) => n + (x !== 0 && Math.abs(x) < 2 ** -126 ? 1 : 0), 0);

// ---------------------------------------------------------------------------
// Inputs, as the native tests make them.

// Noise in [-1, 1) from integers alone (tests/dsp/notch_engine_test.cpp).
export function noise(count, seed = 1) {
  const samples = new Float32Array(count);
  for (let i = 0; i < count; ++i) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    samples[i] = ((seed | 0) >> 8) * 2 ** -23;
  }
  return samples;
}

// A scramble of the index, as a sign and 31 bits (tests/processor/fp_mode_test.cpp).
function scramble(i) {
  let x = (Math.imul(i, 0x9e3779b1) + 0x7f4a7c15) >>> 0;
  x = (x ^ (x >>> 15)) >>> 0;
  x = Math.imul(x, 0x2c1b3c6d) >>> 0;
  return (x ^ (x >>> 12)) >>> 0;
}
export const denormalOfAnySign = (i) => floatOfBits((scramble(i) & 0x807fffff) >>> 0);
export const scrambledNoise = (i) => Math.fround(scramble(i) | 0) * 2 ** -32;
export const tinyWithDenormals = (i) =>
  (i % 3 === 0 ? denormalOfAnySign(i) : Math.fround(scrambledNoise(i) * 2 ** -118));
export const samplesOf = (count, sample) => Float32Array.from({ length: count }, (_, i) => sample(i));

// The native tests' fingerprints of one block of input after an activation at
// the defaults, then three of silence in which the memory decays through the
// denormal range (tests/processor/fp_mode_test.cpp): each case's name, the
// first block's samples and the output's fingerprint.
export const decayFingerprints = [
  ['denormal inputs', denormalOfAnySign, 0xb9d103fd6854a325n],
  ['tiny signal, every third sample denormal', tinyWithDenormals, 0x231375991456628cn],
  ['a loud block and its tail', scrambledNoise, 0x0ebbea0ccd699ba8n],
];

// The input of those cases: the first block of 512 samples, then silence.
export function decayInput(sample) {
  const input = new Float32Array(2048);
  input.set(samplesOf(512, sample));
  return input;
}

// ---------------------------------------------------------------------------
// Running scripts.

export const scriptLength = (script) => script.reduce((n, c) => n + (c[0] === 'process' ? c[1] : 0), 0);
export const withPath = (script, name) => script.map((c) => (c[0] === 'path' ? ['path', name] : c));

// The module a test file runs, from the file the environment variable names,
// and the native reference program (QM_WEB_NATIVE_ENGINE): its path, or ''
// with noNative saying why the comparisons with it are left out.
export function testedModule(variable) {
  const file = process.env[variable];
  if (!file)
    throw new Error(`${variable} names no module`);
  const module = new WebAssembly.Module(fs.readFileSync(file));
  const nativeEngine = process.env.QM_WEB_NATIVE_ENGINE || '';
  return { module, wasm: new WebAssembly.Instance(module, {}).exports, nativeEngine,
           noNative: nativeEngine === '' ? 'QM_WEB_NATIVE_ENGINE names no native engine' : false };
}

// A module's run of a script: the output, the log and, where the module has
// the engine's functions, the engine's record at the end.
export function runModule(wasm, script, input) {
  const floats = () => new Float32Array(wasm.memory.buffer);
  const bytes = () => new Uint8Array(wasm.memory.buffer);
  const longest = Math.max(1, ...script.filter((c) => c[0] === 'process').map((c) => c[2]));
  const inputAt = wasm.allocate(4 * longest), outputAt = wasm.allocate(4 * longest), scratch = wasm.allocate(256);
  assert.ok(inputAt && outputAt && scratch, 'the module has room for the blocks');
  const output = new Float32Array(scriptLength(script));
  const log = [];
  let instance = 0, pathValue = -1, used = 0;
  const block = (from, to, length) =>
    pathValue < 0 ? wasm.process(instance, from, to, length) : wasm.engineProcess(instance, pathValue, from, to, length);
  const commands = {
    rate: (hz) => assert.ok((instance = wasm.create(hz)), 'the module makes an instance'),
    activate: (hz) => wasm.engineActivate(instance, hz),
    set: (index, value) => wasm.engineSet(instance, index, value),
    path: (name) => {
      pathValue = paths[name];
      assert.ok(pathValue < 0 || wasm.enginePathAvailable(pathValue), `the module has the path ${name}`);
    },
    frame: (on) => assert.equal(on, 1, 'the module has no blocks outside the frame'),
    process: (count, size, inPlace) => {
      for (let done = 0; done < count; done += size) {
        const length = Math.min(size, count - done);
        floats().set(input.subarray(used, used + length), inputAt / 4);
        const to = inPlace ? inputAt : outputAt;
        block(inputAt, to, length);
        output.set(floats().subarray(to / 4, to / 4 + length), used);
        used += length;
      }
    },
    plain: (id, value) => log.push(String(wasm.setPlain(instance, id, value))),
    norm: (id, value) => log.push(String(wasm.setNormalised(instance, id, value))),
    value: (id) => log.push(doubleBitsText(wasm.plainValue(instance, id))),
    reset: () => wasm.reset(instance),
    save: () => {
      wasm.saveState(instance, scratch);
      log.push(bytesText(bytes().slice(scratch, scratch + 8)));
    },
    load: (blob) => {
      bytes().set(blob, scratch);
      log.push(String(wasm.loadState(instance, scratch, blob.length)));
    },
    text: (id, normalised) => {
      const written = wasm.valueText(id, normalised, scratch);
      const text = bytes().subarray(scratch, bytes().indexOf(0, scratch));
      log.push(written ? new TextDecoder().decode(text) : '-');
    },
    parse: (id, text) => {
      const encoded = new TextEncoder().encode(text);
      bytes().set([...encoded, 0], scratch);
      log.push(doubleBitsText(wasm.normalisedOfText(id, scratch)));
    },
  };
  for (const [command, ...args] of script)
    commands[command](...args);
  const record = wasm.engineRecord === undefined ? undefined : new Float32Array(
    wasm.memory.buffer.slice(wasm.engineRecord(instance), wasm.engineRecord(instance) + wasm.engineRecordSize()));
  wasm.destroy(instance);
  [inputAt, outputAt, scratch].forEach(wasm.release);
  return { output, record, log };
}

// The native reference program's run of the same script; frame false filters
// every path block outside the flush frame.
export function runNative(nativeEngine, script, input, { frame = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-'));
  try {
    const file = (name) => path.join(dir, name);
    const lines = [`frame ${frame ? 1 : 0}`];
    const forms = {
      set: (index, value) => `${index} ${floatBitsText(value)}`,
      path: (name) => `${paths[name]}`,
      process: (count, size, inPlace) => `${count} ${size} ${inPlace ? 1 : 0}`,
      plain: (id, value) => `${id} ${doubleBitsText(value)}`,
      norm: (id, value) => `${id} ${doubleBitsText(value)}`,
      load: (blob) => (blob.length ? bytesText(blob) : '-'),
      text: (id, normalised) => `${id} ${doubleBitsText(normalised)}`,
    };
    for (const [command, ...args] of script)
      lines.push(`${command} ${forms[command] ? forms[command](...args) : args.join(' ')}`.trim());
    fs.writeFileSync(file('script'), lines.join('\n') + '\n');
    fs.writeFileSync(file('input'), new Uint8Array(input.buffer, input.byteOffset, input.byteLength));
    const run = spawnSync(nativeEngine, ['script', 'input', 'output', 'record', 'log'].map(file));
    assert.equal(run.status, 0, `${nativeEngine}: ${run.stderr}`);
    const floatsOf = (name) => {
      const bytes = fs.readFileSync(file(name));
      return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    };
    const log = fs.readFileSync(file('log'), 'utf8').split('\n').slice(0, -1);
    return { output: floatsOf('output'), record: floatsOf('record'), log };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
