// The browser binding's module (quillmere.wasm), through its own C interface
// (src/web/binding.h): what it exports, the parameters' rows, the native tests'
// fingerprints, and, against the same binding compiled natively
// (web_native_engine) for the same scripts, bit for bit: plain and normalised
// values at block edges, in place and between two buffers, NaN, infinite and
// unknown values, state blobs saved and loaded, texts, denormal input and a
// ringing tail.
//
//   QM_WEB_MODULE=build/wasm/quillmere.wasm \
//   QM_WEB_NATIVE_ENGINE=build/linux/tests/web/web_native_engine node --test tests/web/binding.test.mjs
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  assertSameSamples, countDenormals, cutoffId, decayFingerprints, decayInput, denormalOfAnySign, fingerprint, noise,
  qId, runModule, runNative, samplesOf, scriptLength, testedModule, tinyWithDenormals,
} from './scripts.mjs';

const { module, wasm, nativeEngine, noNative } = testedModule('QM_WEB_MODULE');

// The module's run and the native one of the same script: the same output and
// the same answers.
function assertSameAsNative(script, input = new Float32Array(scriptLength(script))) {
  const ours = runModule(wasm, script, input);
  const native = runNative(nativeEngine, script, input);
  assertSameSamples(ours.output, native.output, 'the output');
  assert.deepEqual(ours.log, native.log, 'the answers');
  return ours;
}

// A host's run: an instance at rate, then each step's values (plain unless
// normalised is set) and its samples in blocks of at most block.
function hostScript({ rate = 48000, steps, block = 128, inPlace = false, normalised = false }) {
  const script = [['rate', rate]];
  for (const step of steps) {
    for (const [id, value] of [[cutoffId, step.cutoff], [qId, step.q]]) {
      if (value !== undefined)
        script.push([normalised ? 'norm' : 'plain', id, value]);
    }
    script.push(['process', step.samples, block, inPlace]);
  }
  return script;
}

// Block-edge automation as a host's controls send it: values anywhere in the
// ranges and beyond them, the ends among them, one or both moving, the same
// value again, steps of one sample to a few thousand.
function automation(seed, count, normalised) {
  let state = seed >>> 0;
  const next = () => (state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 2 ** 32;
  const steps = [];
  for (let i = 0; i < count; ++i) {
    const step = { samples: next() < 0.2 ? 1 + Math.floor(next() * 8) : 1 + Math.floor(next() * 3000) };
    const kind = next();
    if (normalised) {
      if (kind < 0.8)
        step.cutoff = next() * 1.2 - 0.1;
      if (kind > 0.5)
        step.q = next() < 0.1 ? Math.round(next()) : next();
    } else {
      if (kind < 0.8)
        step.cutoff = next() < 0.1 ? [20, 20000, 5, 30000][Math.floor(next() * 4)] : 20 * 1000 ** next();
      if (kind > 0.5)
        step.q = next() < 0.1 ? [0.5, 10][Math.floor(next() * 2)] : 0.5 + 9.5 * next();
    }
    steps.push(step);
  }
  return steps;
}

const bytes = (...values) => Uint8Array.from(values);
const blobOf = (cutoff, q) => new Uint8Array(new Float32Array([cutoff, q]).buffer);

// ---------------------------------------------------------------------------

test('the module imports nothing and exports the binding and its memory', () => {
  assert.deepEqual(WebAssembly.Module.imports(module), []);
  const exported = WebAssembly.Module.exports(module).map((e) => e.name).sort();
  assert.deepEqual(exported, ['allocate', 'create', 'destroy', 'loadState', 'memory', 'normalisedOfText',
    'parameterCount', 'parameterDefault', 'parameterId', 'parameterMax', 'parameterMin', 'plainValue', 'process',
    'release', 'reset', 'saveState', 'setNormalised', 'setPlain', 'valueText']);
});

test('the parameters\' rows', () => {
  assert.equal(wasm.parameterCount(), 2);
  const rows = [0, 1, 2].map((row) => [wasm.parameterId(row), wasm.parameterMin(row), wasm.parameterMax(row),
    wasm.parameterDefault(row)]);
  assert.deepEqual(rows, [[cutoffId, 20, 20000, 1000], [qId, 0.5, 10, 0.5], [0, NaN, NaN, NaN]]);
});

describe('the native tests\' fingerprints, through the binding', () => {
  // tests/dsp's sweep: every kind of move, the values plain, in blocks of 512.
  const sweep = [
    { samples: 512, cutoff: 1000, q: 0.5 }, { samples: 700, cutoff: 5000, q: 0.5 },
    { samples: 1000, cutoff: 5000, q: 7 }, { samples: 3000, cutoff: 20, q: 7 }, { samples: 2500, cutoff: 20, q: 0.5 },
    { samples: 1, cutoff: 20000, q: 0.5 }, { samples: 4000, cutoff: 20000, q: 0.5 },
    { samples: 2500, cutoff: Math.fround(632.4555), q: 10 },
  ];
  test('sweeps, in place and between two buffers (tests/dsp)', () => {
    for (const inPlace of [false, true]) {
      const script = hostScript({ steps: sweep, block: 512, inPlace });
      const { output } = runModule(wasm, script, noise(scriptLength(script)));
      assert.equal(fingerprint(output), 0xab0e285fa819c87fn, inPlace ? 'in place' : 'between buffers');
    }
  });

  for (const [name, sample, expected] of decayFingerprints) {
    test(`${name} (tests/processor)`, () => {
      const { output } = runModule(wasm, hostScript({ steps: [{ samples: 2048 }], block: 512 }), decayInput(sample));
      assert.equal(fingerprint(output), expected);
    });
  }
});

describe('the native binding\'s bits and answers for the same script', { skip: noNative }, () => {
  test('automation at block edges, plain and normalised, in blocks of every size, in place and not', () => {
    const runs = [[1, 48000, 128, false], [2, 44100, 1, true], [3, 96000, 333, false], [4, 8000, 17, true],
                  [5, 192000, 4096, false], [6, 22050, 64, true]];
    for (const [seed, rate, block, inPlace] of runs) {
      for (const normalised of [false, true]) {
        const script = hostScript({ rate, steps: automation(seed, 50, normalised), block, inPlace, normalised });
        script.push(['value', cutoffId], ['value', qId], ['save']);
        assertSameAsNative(script, noise(scriptLength(script), seed));
      }
    }
  });

  // What each value does to the stored one: 1 changed, 0 not, -1 no parameter.
  test('NaN, infinite and out-of-range values, and ids that name nothing', () => {
    const values = [
      ['plain', cutoffId, 3000, '1'], ['plain', cutoffId, 3000, '0'], ['plain', cutoffId, NaN, '0'],
      ['plain', cutoffId, Infinity, '1'], ['plain', cutoffId, 1e9, '0'], ['plain', cutoffId, -Infinity, '1'],
      ['plain', cutoffId, 0, '0'], ['plain', qId, NaN, '0'], ['plain', qId, -Infinity, '0'],
      ['plain', qId, Infinity, '1'], ['norm', qId, NaN, '0'], ['norm', qId, -0.5, '1'], ['norm', qId, 2, '1'],
      ['norm', cutoffId, Infinity, '1'], ['norm', cutoffId, NaN, '0'], ['norm', cutoffId, 0.5, '1'],
      ['plain', 0, 50, '-1'], ['norm', 114, 0.5, '-1'], ['value', 7, undefined, '7ff8000000000000'],
    ];
    const script = [['rate', 48000]];
    for (const [command, id, value] of values)
      script.push(command === 'value' ? [command, id] : [command, id, value], ['process', 100, 32, false]);
    const ours = assertSameAsNative(script, noise(scriptLength(script), 11));
    assert.deepEqual(ours.log, values.map((v) => v[3]));
    assert.ok(ours.output.every(Number.isFinite), 'no value reaches the filter as a NaN');
  });

  test('the state: saved, loaded, clamped, and refused', () => {
    const steps = [
      [['save'], '00007a440000003f'],                  // the defaults, as every format saves them
      [['plain', cutoffId, 50], '1'], [['plain', qId, 10], '1'],
      [['save'], '00004842'.padEnd(8, '0') + '00002041'],
      [['load', blobOf(632.5, 4)], '1'], [['save'], '00201e4400008040'],
      [['load', blobOf(1e6, -Infinity)], '1'],        // clamped to the ranges
      [['value', cutoffId], '40d3880000000000'], [['value', qId], '3fe0000000000000'],
      [['load', blobOf(NaN, 1)], '0'],                // refused, nothing changed
      [['load', bytes(0, 0, 0x7a, 0x44, 0, 0, 0)], '0'],
      [['load', bytes()], '0'],
      [['load', bytes(0, 0, 0x7a, 0x44, 0, 0, 0, 0x3f, 0)], '0'],
      [['save'], '00409c460000003f'],
      [['load', blobOf(1000, 0.5)], '1'], [['value', cutoffId], '408f400000000000'],
    ];
    const script = [['rate', 48000]];
    for (const [command] of steps)
      script.push(command, ['process', 64, 64, true]);
    const ours = assertSameAsNative(script, noise(scriptLength(script), 5));
    assert.deepEqual(ours.log, steps.map((s) => s[1]));
  });

  test('the texts of stored values, and the values of texts', () => {
    const texts = [
      [cutoffId, 0.5663233347786729, '1000.00'], [cutoffId, 0, '20.00'], [cutoffId, 1, '20000.00'],
      [cutoffId, 0.5, '632.46'], [cutoffId, 2, '20000.00'], [cutoffId, NaN, '-'], [qId, 0.5, '5.25'],
      [qId, -1, '0.50'], [qId, 1, '10.00'], [1, 0.5, '-'],
    ];
    const parsed = [[cutoffId, '1000.00'], [qId, '5.25'], [qId, '-3'], [cutoffId, 'x'], [5, '1']];
    const script = [['rate', 48000], ...texts.map(([id, n]) => ['text', id, n]),
      ...parsed.map(([id, text]) => ['parse', id, text])];
    const ours = assertSameAsNative(script);
    assert.deepEqual(ours.log.slice(0, texts.length), texts.map((t) => t[2]));
    assert.equal(ours.log.at(-1), '7ff8000000000000', 'an id that names nothing reads as NaN');
  });

  test('denormal input, and an impulse at Q 10 left to ring for ten seconds', () => {
    const moves = [{ samples: 1500, cutoff: 300, q: 10 }, { samples: 1500, cutoff: 8000, q: 2 }, { samples: 3000 }];
    const script = hostScript({ steps: moves, block: 256 });
    for (const sample of [denormalOfAnySign, tinyWithDenormals]) {
      const { output } = assertSameAsNative(script, samplesOf(scriptLength(script), sample));
      assert.equal(countDenormals(output), 0, 'no denormal output');
    }
    const ring = hostScript({ steps: [{ samples: 480000, cutoff: 1000, q: 10 }], block: 128, inPlace: true });
    const impulse = new Float32Array(480000);
    impulse[0] = 1;
    const { output } = assertSameAsNative([...ring.slice(0, 3), ['reset'], ...ring.slice(3)], impulse);
    assert.equal(countDenormals(output), 0);
    assert.ok(output.subarray(-1000).every((x) => Math.abs(x) < 2 ** -120), 'the tail where the flush decides');
  });
});
