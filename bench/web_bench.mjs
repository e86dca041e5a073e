// The plug-in as WebAssembly in node beside the native engine, in the same
// run: the time per sample of the browser binding's module (quillmere.wasm)
// at rest and during a cutoff sweep, blocks of 512 samples of the same noise
// at 48000 Hz, with denormals flushed (natively by the flush mode, in the
// module by the tick itself). The module is driven through its own interface,
// as the AudioWorklet node drives it: each block through process, the sweep's
// values through setPlain and the stored-value rule. The repetitions of the
// two alternate, so that a machine's drift weighs on both alike; the table
// gives the medians, their ratio and the goal.
//
//   node bench/web_bench.mjs QM_BENCH MODULE [REPETITIONS]
//
// QM_BENCH is the native benchmark program (bench/engine_bench.cpp's
// engineSteadyState and engineCutoffSweep), MODULE the WebAssembly build's
// quillmere.wasm; REPETITIONS defaults to 7. Pin it to one core
// (taskset -c N node ...): both sides then run there.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

const [nativeBench, modulePath, repetitionsText = '7'] = process.argv.slice(2);
const repetitions = Number(repetitionsText);
if (!nativeBench || !modulePath || !Number.isInteger(repetitions) || repetitions < 1) {
  console.error('usage: node bench/web_bench.mjs QM_BENCH MODULE [REPETITIONS]');
  process.exit(2);
}

const blockSize = 512;
const cutoffId = 0x6a566fcd;
const goal = 1.5;
const cases = [
  { name: 'steady state', native: 'engineSteadyState', change: () => {} },
  // The cutoff target jumps between 500 and 5000 Hz every block, as in engineCutoffSweep.
  { name: 'cutoff sweep', native: 'engineCutoffSweep', change: (set, n) => set(cutoffId, n % 2 ? 500 : 5000) },
];

const wasm = new WebAssembly.Instance(new WebAssembly.Module(fs.readFileSync(modulePath)), {}).exports;

// bench_support.h's NoiseBlock: the first block of its noise.
function noiseBlock() {
  const samples = new Float32Array(blockSize);
  let seed = 1;
  for (let i = 0; i < blockSize; ++i) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    samples[i] = ((seed | 0) >> 8) * 2 ** -23;
  }
  return samples;
}

// ns per sample of the module over blocks for about seconds, after an
// activation at 1000 Hz and Q 0.5.
function moduleNsPerSample(testCase, seconds) {
  const instance = wasm.create(48000);
  const input = wasm.allocate(4 * blockSize), output = wasm.allocate(4 * blockSize);
  new Float32Array(wasm.memory.buffer, input, blockSize).set(noiseBlock());
  const set = (id, value) => wasm.setPlain(instance, id, value);
  const process = wasm.process;
  let n = 0, blocks = 0;
  const start = performance.now();
  while (performance.now() - start < seconds * 1000) {
    for (let i = 0; i < 256; ++i, ++n) {
      testCase.change(set, n);
      process(instance, input, output, blockSize);
    }
    blocks += 256;
  }
  const elapsed = performance.now() - start;
  wasm.destroy(instance);
  wasm.release(input);
  wasm.release(output);
  return (elapsed * 1e6) / (blocks * blockSize);
}

// ns per sample of the native benchmark, one run of it.
function nativeNsPerSample(testCase) {
  const run = spawnSync(nativeBench, [`--benchmark_filter=^${testCase.native}$`, '--benchmark_min_time=0.25',
    '--benchmark_format=json'], { encoding: 'utf8' });
  if (run.status !== 0)
    throw new Error(`${nativeBench}: ${run.stderr}`);
  const [result] = JSON.parse(run.stdout).benchmarks;
  return result.per_sample * 1e9;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const testCase of cases)
  moduleNsPerSample(testCase, 1);  // the module compiled by the optimising tier, its caches warm
const times = cases.map(() => ({ native: [], module: [] }));
for (let r = 0; r < repetitions; ++r) {
  cases.forEach((testCase, i) => {
    times[i].native.push(nativeNsPerSample(testCase));
    times[i].module.push(moduleNsPerSample(testCase, 0.25));
  });
}
console.log(`node ${process.version}, ${repetitions} repetitions, medians in ns per sample`);
console.log('| case | native | WebAssembly | ratio | goal | met |');
console.log('| --- | --- | --- | --- | --- | --- |');
cases.forEach((testCase, i) => {
  const native = median(times[i].native), module = median(times[i].module);
  const ratio = module / native;
  console.log(`| ${testCase.name} | ${native.toFixed(2)} | ${module.toFixed(2)} | ${ratio.toFixed(2)} | ` +
              `≤ ${goal} | ${ratio <= goal ? 'yes' : 'NO'} |`);
});
