// quillmere as a Web Audio node: the notch filter of the plug-ins, compiled to
// WebAssembly (quillmere.wasm, src/web), inside an AudioWorkletProcessor, with
// a node class for the page. One ES module holds both: a page imports it for
// QuillmereNode, and QuillmereNode.create hands the same file to the context's
// audio worklet, where it registers the processor.
//
//   import { QuillmereNode } from 'quillmere-web';
//   const node = await QuillmereNode.create(context, { cutoff: 50, q: 10 });
//   source.connect(node).connect(context.destination);
//   node.cutoff.setValueAtTime(100, context.currentTime + 1);
//
// What hosts of the plug-ins rely on holds here too: the same output bits for
// the same input and values, the parameters taken at the start of each render
// quantum of 128 samples (as a VST3 host's changes land on a block's edge), and
// the same 8-byte state (getState, setState). Each input channel has a filter
// of its own, and the output has as many channels as the input.

const processorName = 'quillmere-notch';

// The parameters, as the plug-ins list them (src/params/parameters.h): their
// ids, ranges and defaults in plain values, Hz for the cutoff. The module's
// own rows are the same (the tests compare them).
const parameterRows = [
  { name: 'cutoff', id: 0x6a566fcd, defaultValue: 1000, minValue: 20, maxValue: 20000 },
  { name: 'q', id: 113, defaultValue: 0.5, minValue: 0.5, maxValue: 10 },
];
const stateSize = 8;

// ---------------------------------------------------------------------------
// The processor, in the audio worklet's scope.

// The module's functions over one memory, whose buffer changes when it grows.
class Module {
  constructor(module) {
    this.exports = new WebAssembly.Instance(module, {}).exports;
    this.buffer = null;
  }

  bytes() {
    if (this.buffer !== this.exports.memory.buffer) {
      this.buffer = this.exports.memory.buffer;
      this.byteView = new Uint8Array(this.buffer);
    }
    return this.byteView;
  }
}

// One channel's filter: an instance of the binding and a block's room in the
// module's memory, in which the block is filtered in place.
class ChannelFilter {
  constructor(module, rate, frames) {
    const wasm = module.exports;
    this.instance = wasm.create(rate);
    this.frames = frames;
    this.samples = wasm.allocate(4 * frames);
    if (!this.instance || !this.samples)
      throw new Error('quillmere: the module has no room for another channel');
    this.memory = wasm.memory;
    this.buffer = null;
  }

  // The block as floats: a view made again only when the memory has grown
  // (a channel's filter made since), so that a render quantum makes none.
  block() {
    if (this.buffer !== this.memory.buffer) {
      this.buffer = this.memory.buffer;
      this.view = new Float32Array(this.buffer, this.samples, this.frames);
    }
    return this.view;
  }
}

// Defined only in the audio worklet's scope, where its base class is.
const QuillmereProcessor = globalThis.AudioWorkletProcessor && class extends globalThis.AudioWorkletProcessor {
  static get parameterDescriptors() {
    return parameterRows.map(({ name, defaultValue, minValue, maxValue }) =>
      ({ name, defaultValue, minValue, maxValue, automationRate: 'k-rate' }));
  }

  constructor(options) {
    super();
    const { module, channels = 1 } = options.processorOptions;
    this.module = new Module(module);
    this.scratch = this.module.exports.allocate(stateSize);
    // The AudioParams' values as last taken: a parameter is taken again only
    // when its AudioParam moves, so that a state set meanwhile stays until then.
    this.taken = parameterRows.map((row) => clamped(row, options.parameterData?.[row.name] ?? row.defaultValue));
    this.filters = [];
    this.filtersFor(Math.max(1, channels), 128);
    this.port.onmessage = (event) => this.port.postMessage(this.answer(event.data));
  }

  // Filters for count channels, each new one with the values of the others
  // (their state), settled on them as a new instance starts. A channel that
  // appears makes its filter here, once; the filters stay while the node does.
  filtersFor(count, frames) {
    const wasm = this.module.exports;
    if (this.filters.length > 0 && this.filters[0].frames !== frames)
      throw new Error(`quillmere: a render quantum of ${frames} samples, not ${this.filters[0].frames}`);
    while (this.filters.length < count) {
      const filter = new ChannelFilter(this.module, sampleRate, frames);
      if (this.filters.length > 0)
        this.copyState(this.filters[0], filter);
      else
        parameterRows.forEach((row, i) => wasm.setPlain(filter.instance, row.id, this.taken[i]));
      wasm.reset(filter.instance);
      this.filters.push(filter);
    }
  }

  copyState(from, to) {
    const wasm = this.module.exports;
    wasm.saveState(from.instance, this.scratch);
    wasm.loadState(to.instance, this.scratch, stateSize);
  }

  // A state into a filter through the module's check: false when refused.
  loadState(filter, state) {
    if (state.length !== stateSize)
      return false;
    this.module.bytes().set(state, this.scratch);
    return this.module.exports.loadState(filter.instance, this.scratch, stateSize) === 1;
  }

  // The render quantum's edge: each AudioParam's value at its first sample.
  takeParameters(parameters) {
    const wasm = this.module.exports;
    for (let i = 0; i < parameterRows.length; ++i) {
      const row = parameterRows[i], value = parameters[row.name][0];
      if (value === this.taken[i])
        continue;
      this.taken[i] = value;
      for (let c = 0; c < this.filters.length; ++c)
        wasm.setPlain(this.filters[c].instance, row.id, value);
    }
  }

  process(inputs, outputs, parameters) {
    const input = inputs[0], output = outputs[0];
    const frames = output[0]?.length ?? 128;
    // An input with no channel (nothing connected) is silence for the first
    // filter, whose memory rings out as it would in a plug-in.
    this.filtersFor(Math.max(1, input.length), frames);
    this.takeParameters(parameters);
    const wasm = this.module.exports;
    for (let c = 0; c < Math.max(1, input.length); ++c) {
      const filter = this.filters[c];
      const block = filter.block();
      if (c < input.length)
        block.set(input[c]);
      else
        block.fill(0);
      wasm.process(filter.instance, filter.samples, filter.samples, frames);
      output[c]?.set(block);
    }
    return true;
  }

  // The main thread's questions: the state saved, or a state loaded into every
  // channel's filter, with the values it holds then.
  answer({ id, type, state }) {
    const wasm = this.module.exports;
    const first = this.filters[0];
    if (type === 'getState') {
      wasm.saveState(first.instance, this.scratch);
      return { id, state: this.module.bytes().slice(this.scratch, this.scratch + stateSize) };
    }
    if (type === 'setState') {
      if (!this.loadState(first, state))
        return { id, error: `a state is ${stateSize} bytes, two numbers: this one (${state.length} bytes) is refused` };
      this.filters.slice(1).forEach((filter) => this.copyState(first, filter));
      return { id, values: parameterRows.map((row) => wasm.plainValue(first.instance, row.id)) };
    }
    return { id, error: `no such question: ${type}` };
  }
};

// A value as an AudioParam gives it: within its nominal range.
function clamped(row, value) {
  return Math.fround(Math.min(row.maxValue, Math.max(row.minValue, value)));
}

if (QuillmereProcessor && typeof globalThis.registerProcessor === 'function')
  globalThis.registerProcessor(processorName, QuillmereProcessor);

// ---------------------------------------------------------------------------
// The node, on the page's side.

// The module compiled once per page and address, and the processor added once
// per context.
const compiled = new Map();
const registered = new WeakMap();

function compileOnce(url) {
  const key = String(url);
  if (!compiled.has(key))
    compiled.set(key, fetch(key).then((response) => {
      if (!response.ok)
        throw new Error(`quillmere: ${key}: ${response.status} ${response.statusText}`);
      return WebAssembly.compileStreaming(response);
    }).catch((error) => {
      compiled.delete(key);
      throw error;
    }));
  return compiled.get(key);
}

// This file's text, fetched once and kept as a blob for every context's
// worklet, so that a page once loaded makes nodes without the network.
let workletUrl;
function workletSource() {
  workletUrl ??= fetch(import.meta.url).then(async (response) => {
    if (!response.ok)
      throw new Error(`quillmere: ${import.meta.url}: ${response.status} ${response.statusText}`);
    return URL.createObjectURL(new Blob([await response.text()], { type: 'text/javascript' }));
  }).catch((error) => {
    workletUrl = undefined;
    throw error;
  });
  return workletUrl;
}

function registerOnce(context) {
  if (!registered.has(context))
    registered.set(context, workletSource().then((url) => context.audioWorklet.addModule(url)));
  return registered.get(context);
}

// The values of an 8-byte state, checked and clamped as the plug-ins check
// one (stateBlobValues and stateValueClamped: no NaN, each value within its
// range), for a node to start from; null for one they refuse.
function stateValues(state) {
  const bytes = bytesOf(state);
  if (bytes.length !== stateSize)
    return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, stateSize);
  const values = parameterRows.map((row, i) => view.getFloat32(4 * i, true));
  return values.some(Number.isNaN) ? null : values.map((value, i) => clamped(parameterRows[i], value));
}

function bytesOf(state) {
  return ArrayBuffer.isView(state) ? new Uint8Array(state.buffer, state.byteOffset, state.byteLength)
                                   : new Uint8Array(state);
}

const NodeBase = globalThis.AudioWorkletNode ?? class {};

export class QuillmereNode extends NodeBase {
  // The node, once the module is compiled (on the page's thread, once) and the
  // processor is added to the context's worklet.
  static async create(context, options = {}) {
    const module = options.module ?? await QuillmereNode.compile(options.wasmUrl);
    await registerOnce(context);
    return new QuillmereNode(context, { ...options, module });
  }

  // The module compiled from url (beside this file by default), for create's
  // module option; each url is fetched and compiled once.
  static compile(url = new URL('./quillmere.wasm', import.meta.url)) {
    return compileOnce(url);
  }

  constructor(context, { module, cutoff, q, state, channels = 1 } = {}) {
    if (!(module instanceof WebAssembly.Module))
      throw new TypeError('quillmere: new QuillmereNode needs the compiled module; QuillmereNode.create compiles it');
    const parameterData = {};
    if (state !== undefined) {
      const values = stateValues(state);
      if (values === null)
        throw new RangeError(`quillmere: a state is ${stateSize} bytes, two numbers: this one is refused`);
      [parameterData.cutoff, parameterData.q] = values;
    }
    if (cutoff !== undefined)
      parameterData.cutoff = cutoff;
    if (q !== undefined)
      parameterData.q = q;
    super(context, processorName, {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      parameterData,
      processorOptions: { module, channels },
    });
    this.cutoff = this.parameters.get('cutoff');
    this.q = this.parameters.get('q');
    this.questions = new Map();
    this.nextQuestion = 0;
    this.port.onmessage = ({ data }) => {
      const settle = this.questions.get(data.id);
      this.questions.delete(data.id);
      settle?.(data);
    };
  }

  ask(question) {
    return new Promise((resolve, reject) => {
      const id = this.nextQuestion++;
      this.questions.set(id, (answer) => (answer.error ? reject(new Error(`quillmere: ${answer.error}`)) : resolve(answer)));
      this.port.postMessage({ ...question, id });
    });
  }

  // The plug-ins' state: Cutoff and Q as little-endian 32-bit floats.
  async getState() {
    return (await this.ask({ type: 'getState' })).state;
  }

  // A state saved by any of the plug-ins (or getState), checked and clamped as
  // they check it. The filter moves to its values from the next quantum, and
  // the AudioParams are set to them, so that they go on from there.
  async setState(state) {
    const { values } = await this.ask({ type: 'setState', state: bytesOf(state).slice() });
    this.cutoff.value = values[0];
    this.q.value = values[1];
  }
}
