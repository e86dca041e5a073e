// The notch engine as WebAssembly (engine_surface.wasm), held to the native
// engine bit for bit: the golden fingerprints of the native tests, and the
// native reference program's output (web_native_engine) for the same scripts,
// through every path the module has, at block edges of every size, with NaN
// and infinite targets, denormal input, and an impulse left to ring for ten
// seconds, whose tail the native flush mode decides.
//
//   QM_WEB_ENGINE=build/wasm/tests/web/engine_surface.wasm \
//   QM_WEB_NATIVE_ENGINE=build/linux/tests/web/web_native_engine node --test tests/web/engine.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

const modulePath = process.env.QM_WEB_ENGINE;
const nativeEngine = process.env.QM_WEB_NATIVE_ENGINE || '';
const noNative = nativeEngine === '' ? 'QM_WEB_NATIVE_ENGINE names no native engine' : false;
if (!modulePath)
  throw new Error('QM_WEB_ENGINE names no module');
const module = new WebAssembly.Module(fs.readFileSync(modulePath));
const wasm = new WebAssembly.Instance(module, {}).exports;

// NotchPath's values (src/dsp/notch_paths.h); -1 is the one engineProcess takes.
const paths = { engineProcess: -1, reference: 0, portable: 1, sse2: 2, avx2: 3, simd128: 4 };
const modulePaths = ['engineProcess', 'reference', 'portable', 'simd128'];

// ---------------------------------------------------------------------------
// Bits and fingerprints.

const bitsOf = (samples) => new Uint32Array(samples.buffer, samples.byteOffset, samples.length);
const hex = (bits) => '0x' + bits.toString(16).padStart(8, '0');
function floatOfBits(bits) {
  return new Float32Array(new Uint32Array([bits]).buffer)[0];
}

// FNV-1a over the samples' bytes, as tests/support/fingerprint.h computes it.
function fingerprint(samples) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength)) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash;
}

// The same bits in every sample, a NaN matching any NaN (the sign of a NaN made
// by an invalid operation is the processor's).
function assertSameSamples(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} samples, not ${expected.length}`);
  const a = bitsOf(actual), e = bitsOf(expected);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] !== e[i] && !(Number.isNaN(actual[i]) && Number.isNaN(expected[i])))
      assert.fail(`${what}: sample ${i} is ${hex(a[i])} (${actual[i]}), not ${hex(e[i])} (${expected[i]})`);
  }
}

const countDenormals = (samples) =>
  samples.reduce((n, x) => n + (x !== 0 && Math.abs(x) < 2 ** -126 ? 1 : 0), 0);

// ---------------------------------------------------------------------------
// Inputs, as the native tests make them.

// Noise in [-1, 1) from integers alone (tests/dsp/notch_engine_test.cpp).
function noise(count, seed = 1) {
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
const denormalOfAnySign = (i) => floatOfBits((scramble(i) & 0x807fffff) >>> 0);
const scrambledNoise = (i) => Math.fround(scramble(i) | 0) * 2 ** -32;
const tinyWithDenormals = (i) => (i % 3 === 0 ? denormalOfAnySign(i) : Math.fround(scrambledNoise(i) * 2 ** -118));
const samplesOf = (count, sample) => Float32Array.from({ length: count }, (_, i) => sample(i));

// ---------------------------------------------------------------------------
// Scripts: what a host does to the engine, as a list of commands that both the
// module and the native engine run.
//   ['rate', hz] (first), ['activate', hz], ['set', index, value],
//   ['path', name], ['process', count, block, inPlace]
// The blocks read the script's input in turn.

const defaults = [['set', 0, 1000], ['set', 1, 0.5]];

// An engine at rate with the defaults, then the steps: each sets the targets
// and filters its samples in blocks of at most block.
function stepsScript({ rate = 48000, steps, block, inPlace = false, path = 'engineProcess' }) {
  const script = [['rate', rate], ...defaults, ['activate', rate], ['path', path]];
  for (const step of steps) {
    if (step.cutoff !== undefined)
      script.push(['set', 0, step.cutoff]);
    if (step.q !== undefined)
      script.push(['set', 1, step.q]);
    if (step.activate)
      script.push(['activate', step.activate]);
    script.push(['process', step.samples, block, inPlace]);
  }
  return script;
}

const scriptLength = (script) => script.reduce((n, c) => n + (c[0] === 'process' ? c[1] : 0), 0);
const withPath = (script, name) => script.map((c) => (c[0] === 'path' ? ['path', name] : c));

// The module's run of a script: the output and the engine's record at the end.
function runModule(script, input) {
  const floats = () => new Float32Array(wasm.memory.buffer);
  const longest = Math.max(1, ...script.filter((c) => c[0] === 'process').map((c) => c[2]));
  const inputAt = wasm.samplesCreate(longest), outputAt = wasm.samplesCreate(longest);
  assert.ok(inputAt && outputAt, 'the module has room for the blocks');
  const output = new Float32Array(scriptLength(script));
  let engine = 0, pathValue = -1, used = 0;
  for (const [command, ...args] of script) {
    if (command === 'rate') {
      engine = wasm.engineCreate(args[0]);
      assert.ok(engine, 'the module makes an engine');
    } else if (command === 'activate') {
      wasm.engineActivate(engine, args[0]);
    } else if (command === 'set') {
      wasm.engineSet(engine, args[0], args[1]);
    } else if (command === 'path') {
      pathValue = paths[args[0]];
      assert.equal(wasm.enginePathAvailable(pathValue), 1, `the module has the path ${args[0]}`);
    } else if (command === 'process') {
      const [count, block, inPlace] = args;
      for (let done = 0; done < count; done += block) {
        const length = Math.min(block, count - done);
        floats().set(input.subarray(used, used + length), inputAt / 4);
        const to = inPlace ? inputAt : outputAt;
        wasm.engineProcess(engine, pathValue, inputAt, to, length);
        output.set(floats().subarray(to / 4, to / 4 + length), used);
        used += length;
      }
    }
  }
  const record = new Float32Array(wasm.memory.buffer.slice(engine, engine + wasm.engineRecordSize()));
  wasm.engineDestroy(engine);
  wasm.samplesDestroy(inputAt);
  wasm.samplesDestroy(outputAt);
  return { output, record };
}

// The native engine's run of the same script; frame false filters every block
// outside the flush frame.
function runNative(script, input, { frame = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-web-'));
  try {
    const file = (name) => path.join(dir, name);
    const lines = [`frame ${frame ? 1 : 0}`];
    for (const [command, ...args] of script) {
      if (command === 'set')
        lines.push(`set ${args[0]} ${bitsOf(new Float32Array([args[1]]))[0].toString(16)}`);
      else if (command === 'path')
        lines.push(`path ${paths[args[0]]}`);
      else if (command === 'process')
        lines.push(`process ${args[0]} ${args[1]} ${args[2] ? 1 : 0}`);
      else
        lines.push(`${command} ${args[0]}`);
    }
    fs.writeFileSync(file('script'), lines.join('\n') + '\n');
    fs.writeFileSync(file('input'), new Uint8Array(input.buffer, input.byteOffset, input.byteLength));
    const run = spawnSync(nativeEngine, [file('script'), file('input'), file('output'), file('record')]);
    assert.equal(run.status, 0, `${nativeEngine}: ${run.stderr}`);
    const floatsOf = (name) => {
      const bytes = fs.readFileSync(file(name));
      return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    };
    return { output: floatsOf('output'), record: floatsOf('record') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The module along each of its paths against the native engine: the same output
// and the same record.
function assertSameAsNative(script, input, names = modulePaths) {
  const native = runNative(script, input);
  for (const name of names) {
    const ours = runModule(withPath(script, name), input);
    assertSameSamples(ours.output, native.output, `${name}: the output`);
    assertSameSamples(ours.record, native.record, `${name}: the engine's record`);
  }
  return native;
}

// ---------------------------------------------------------------------------
// The scripts.

// Every kind of move (tests/dsp/notch_engine_test.cpp's sweepScript).
const sweepSteps = [
  { samples: 512, cutoff: 1000, q: 0.5 },
  { samples: 700, cutoff: 5000, q: 0.5 },
  { samples: 1000, cutoff: 5000, q: 7 },
  { samples: 3000, cutoff: 20, q: 7 },
  { samples: 2500, cutoff: 20, q: 0.5 },
  { samples: 1, cutoff: 20000, q: 0.5 },
  { samples: 4000, cutoff: 20000, q: 0.5 },
  { samples: 2500, cutoff: Math.fround(632.4555), q: 10 },
];

// Automation as a host sends it at block edges: targets anywhere in the ranges
// (the ends among them), the cutoff spread logarithmically, one or both moving,
// the same value again, steps of one sample to a few thousand.
function automationSteps(seed, count) {
  let state = seed >>> 0;
  const next = () => (state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 2 ** 32;
  const ends = { cutoff: [20, 20000], q: [0.5, 10] };
  const steps = [];
  for (let i = 0; i < count; ++i) {
    const step = { samples: next() < 0.2 ? 1 + Math.floor(next() * 8) : 1 + Math.floor(next() * 3000) };
    const kind = next();
    if (kind < 0.8)
      step.cutoff = next() < 0.1 ? ends.cutoff[Math.floor(next() * 2)] : Math.fround(20 * 1000 ** next());
    if (kind > 0.5)
      step.q = next() < 0.1 ? ends.q[Math.floor(next() * 2)] : Math.fround(0.5 + 9.5 * next());
    steps.push(step);
  }
  return steps;
}

// ---------------------------------------------------------------------------

test('the module imports nothing and exports the surface', () => {
  assert.deepEqual(WebAssembly.Module.imports(module), []);
  const exported = WebAssembly.Module.exports(module).map((e) => e.name).sort();
  assert.deepEqual(exported, ['engineActivate', 'engineCreate', 'engineDestroy', 'enginePathAvailable',
    'engineProcess', 'engineRecordSize', 'engineSet', 'memory', 'samplesCreate', 'samplesDestroy']);
  for (const [name, value] of Object.entries(paths))
    assert.equal(wasm.enginePathAvailable(value), modulePaths.includes(name) ? 1 : 0, name);
});

describe('the native tests\' fingerprints', () => {
  test('sweeps through every path (tests/dsp)', () => {
    const script = stepsScript({ steps: sweepSteps, block: 512 });
    const input = noise(scriptLength(script));
    for (const name of modulePaths) {
      const { output, record } = runModule(withPath(script, name), input);
      assert.equal(fingerprint(output), 0xab0e285fa819c87fn, `${name}: the output`);
      assert.equal(fingerprint(record), 0x50d8c3da321033e7n, `${name}: the engine's record`);
    }
  });

  // One block of input after an activation at the defaults, then three of
  // silence in which the memory decays through the denormal range
  // (tests/processor/fp_mode_test.cpp).
  const cases = [
    ['denormal inputs', denormalOfAnySign, 0xb9d103fd6854a325n],
    ['tiny signal, every third sample denormal', tinyWithDenormals, 0x231375991456628cn],
    ['a loud block and its tail', scrambledNoise, 0x0ebbea0ccd699ba8n],
  ];
  for (const [name, sample, expected] of cases) {
    test(`${name} (tests/processor)`, () => {
      const script = stepsScript({ steps: [{ samples: 2048 }], block: 512 });
      const input = new Float32Array(2048);
      input.set(samplesOf(512, sample));
      for (const path of modulePaths)
        assert.equal(fingerprint(runModule(withPath(script, path), input).output), expected, path);
    });
  }
});

describe('the native engine\'s bits for the same script', { skip: noNative }, () => {
  test('sweeps, in blocks of every size, in place and not', () => {
    for (const [block, inPlace] of [[1, false], [7, true], [16, false], [17, false], [128, true], [4096, false]]) {
      const script = stepsScript({ steps: sweepSteps, block, inPlace });
      assertSameAsNative(script, noise(scriptLength(script), 3));
    }
  });

  test('automation at block edges, at the rates hosts use', () => {
    for (const [seed, rate, block] of [[1, 48000, 512], [2, 44100, 64], [3, 96000, 333], [4, 8000, 32],
                                       [5, 192000, 1024], [6, 22050, 5]]) {
      const script = stepsScript({ rate, steps: automationSteps(seed, 60), block });
      assertSameAsNative(script, noise(scriptLength(script), seed));
    }
  });

  test('NaN and infinite targets, until an activation brings the filter back', () => {
    const steps = [
      { samples: 300, cutoff: 3000, q: 4 },
      { samples: 200, cutoff: NaN },
      { samples: 300, cutoff: 1000, q: 0.5 },
      { samples: 100, activate: 48000 },
      { samples: 200, q: Infinity },
      { samples: 100, q: 2, activate: 48000 },
      { samples: 200, cutoff: -Infinity },
      { samples: 100, cutoff: 500, activate: 48000 },
      { samples: 200, cutoff: Infinity, q: NaN },
      { samples: 300, cutoff: 700, q: 3, activate: 48000 },
    ];
    const script = stepsScript({ steps, block: 64 });
    const { output } = assertSameAsNative(script, noise(scriptLength(script), 9));
    assert.ok(output.some(Number.isNaN) && !Number.isNaN(output[output.length - 1]), 'NaN, then numbers again');
  });

  test('denormal input, through moves and at rest', () => {
    const steps = [{ samples: 1500, cutoff: 300, q: 10 }, { samples: 1500, cutoff: 8000, q: 2 }, { samples: 3000 }];
    const script = stepsScript({ steps, block: 256 });
    const length = scriptLength(script);
    for (const sample of [denormalOfAnySign, tinyWithDenormals]) {
      const input = samplesOf(length, sample);
      assert.ok(countDenormals(input) > length / 4);
      const { output } = assertSameAsNative(script, input);
      assert.equal(countDenormals(output), 0, 'no denormal output');
    }
    // A loud passage whose tail meets denormal input.
    const input = samplesOf(length, (i) => (i < 2000 ? scrambledNoise(i) : denormalOfAnySign(i)));
    assertSameAsNative(script, input);
  });

  test('an impulse at Q 10 left to ring for ten seconds', () => {
    const script = stepsScript({ steps: [{ samples: 480000, cutoff: 1000, q: 10 }], block: 512 });
    const input = new Float32Array(480000);
    input[0] = 1;
    const flushed = assertSameAsNative(script, input);
    // The tail reaches the denormal range, where the flush mode decides the
    // bits: without it the native engine's output holds denormals and others.
    const unflushed = runNative(script, input, { frame: false });
    assert.ok(countDenormals(unflushed.output) > 0, 'the native tail is denormal without the flush mode');
    assert.equal(countDenormals(flushed.output), 0);
    assert.notDeepEqual(bitsOf(flushed.output), bitsOf(unflushed.output));
  });
});
