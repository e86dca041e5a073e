// The notch engine as WebAssembly (engine_surface.wasm: the browser binding
// with the engine's paths beside it), held to the native engine bit for bit:
// the golden fingerprints of the native tests, and the native reference
// program's output (web_native_engine) for the same scripts, through every path
// the module has, at block edges of every size, with NaN and infinite targets,
// denormal input, and an impulse left to ring for ten seconds, whose tail the
// native flush mode decides.
//
//   QM_WEB_ENGINE=build/wasm/tests/web/engine_surface.wasm \
//   QM_WEB_NATIVE_ENGINE=build/linux/tests/web/web_native_engine node --test tests/web/engine.test.mjs
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  assertSameSamples, bitsOf, countDenormals, decayFingerprints, decayInput, denormalOfAnySign, fingerprint, noise,
  paths, runModule as runScript, runNative as runNativeScript, samplesOf, scrambledNoise, scriptLength, testedModule,
  tinyWithDenormals, withPath,
} from './scripts.mjs';

const { module, wasm, nativeEngine, noNative } = testedModule('QM_WEB_ENGINE');
const runModule = (script, input) => runScript(wasm, script, input);
const runNative = (script, input, options) => runNativeScript(nativeEngine, script, input, options);

const modulePaths = ['engineProcess', 'reference', 'portable', 'simd128'];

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

test('the module imports nothing and has the paths of SIMD128 builds', () => {
  assert.deepEqual(WebAssembly.Module.imports(module), []);
  for (const [name, value] of Object.entries(paths)) {
    if (value >= 0)
      assert.equal(wasm.enginePathAvailable(value), modulePaths.includes(name) ? 1 : 0, name);
  }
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

  for (const [name, sample, expected] of decayFingerprints) {
    test(`${name} (tests/processor)`, () => {
      const script = stepsScript({ steps: [{ samples: 2048 }], block: 512 });
      for (const path of modulePaths)
        assert.equal(fingerprint(runModule(withPath(script, path), decayInput(sample)).output), expected, path);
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
