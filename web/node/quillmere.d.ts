// The types of quillmere.js: the quillmere notch filter as a Web Audio node.

/** What QuillmereNode.create and the constructor take. */
export interface QuillmereNodeOptions {
  /** The cutoff in Hz, 20 to 20000 (default 1000): where the notch lies. */
  cutoff?: number;
  /** The Q, 0.5 to 10 (default 0.5): higher is narrower. */
  q?: number;
  /**
   * A state saved by any of the plug-ins or by getState, to start from (as a
   * host restores a project before it starts processing); cutoff and q, when
   * given too, go over its values. A state that is not 8 bytes or holds a NaN
   * is refused (create rejects).
   */
  state?: ArrayBuffer | ArrayBufferView;
  /** Channels to make filters for at once (default 1); more are made when the input brings more. */
  channels?: number;
  /** The module compiled already (QuillmereNode.compile); create compiles it when this is not given. */
  module?: WebAssembly.Module;
  /** Where quillmere.wasm is, for create to compile (default: beside quillmere.js). */
  wasmUrl?: string | URL;
}

/**
 * The notch filter: one input, one output with as many channels as the input,
 * each channel filtered by a filter of its own. Its parameters are taken at the
 * start of each render quantum (128 samples).
 */
export declare class QuillmereNode extends AudioWorkletNode {
  /** The node, once the module is compiled (once per page) and the processor added to the context (once per context). */
  static create(context: BaseAudioContext, options?: QuillmereNodeOptions): Promise<QuillmereNode>;
  /** The module compiled from url (default: quillmere.wasm beside quillmere.js), fetched and compiled once per url. */
  static compile(url?: string | URL): Promise<WebAssembly.Module>;
  /** Needs options.module; create is the usual way. */
  constructor(context: BaseAudioContext, options: QuillmereNodeOptions & { module: WebAssembly.Module });
  /** The cutoff in Hz, 20 to 20000, k-rate. */
  readonly cutoff: AudioParam;
  /** The Q, 0.5 to 10, k-rate. */
  readonly q: AudioParam;
  /** The plug-ins' 8-byte state: Cutoff and Q as little-endian 32-bit floats. */
  getState(): Promise<Uint8Array>;
  /**
   * A state saved by any of the plug-ins or by getState, clamped to the ranges;
   * rejects, changing nothing, for one that is not 8 bytes or holds a NaN. The
   * AudioParams are set to its values.
   */
  setState(state: ArrayBuffer | ArrayBufferView): Promise<void>;
}
