// The filter on the page's own thread, for what the page measures and draws:
// the module (quillmere.wasm) instantiated once beside the audio worklet's
// copies, and a chain of its instances run over samples, as quillmere-render
// runs a chain of plug-in instances over a file.
import { QuillmereNode } from './quillmere.js';

export const cutoffId = 0x6a566fcd;
export const qId = 113;
export const cutoffRange = { min: 20, max: 20000, default: 1000 };
export const qRange = { min: 0.5, max: 10, default: 0.5 };

let instantiated;

// The module's exports, compiled once for the page (QuillmereNode.compile
// shares the compiled module with the nodes).
export function moduleExports() {
  instantiated ??= QuillmereNode.compile()
    .then((module) => WebAssembly.instantiate(module, {}))
    .then((instance) => instance.exports);
  return instantiated;
}

const blockSize = 1 << 16;

// One instance per notch at rate, each on its values from the first sample.
function instancesFor(wasm, rate, notches) {
  return notches.map(({ cutoff, q }) => {
    const instance = wasm.create(rate);
    if (!instance)
      throw new Error('the filter has no room in memory');
    wasm.setPlain(instance, cutoffId, cutoff);
    wasm.setPlain(instance, qId, q);
    wasm.reset(instance);
    return instance;
  });
}

// samples through the chain, in place, a block at a time through every notch;
// between blocks it lets the page breathe when yieldEvery blocks have passed.
export async function filterInPlace(wasm, rate, notches, samples, { yieldEvery = Infinity } = {}) {
  if (notches.length === 0)
    return samples;
  const instances = instancesFor(wasm, rate, notches);
  const at = wasm.allocate(4 * blockSize);
  try {
    for (let done = 0, blocks = 0; done < samples.length; done += blockSize, ++blocks) {
      const count = Math.min(blockSize, samples.length - done);
      new Float32Array(wasm.memory.buffer, at, count).set(samples.subarray(done, done + count));
      for (const instance of instances)
        wasm.process(instance, at, at, count);
      samples.set(new Float32Array(wasm.memory.buffer, at, count), done);
      if (blocks % yieldEvery === yieldEvery - 1)
        await new Promise((resolve) => setTimeout(resolve));
    }
  } finally {
    wasm.release(at);
    instances.forEach(wasm.destroy);
  }
  return samples;
}
