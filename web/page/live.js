// Listening, live: a recording played from any position, or the microphone,
// through the chain of QuillmereNodes in a real-time AudioContext, heard dry
// or filtered at a switch that changes nothing else; and two analysers, before
// and after the chain, for the live spectrum and levels.
import { QuillmereNode } from './quillmere.js';

const fade = 0.01;  // s: a switch between dry and filtered, without a click

export class Live {
  constructor() {
    this.context = null;
    this.chainAt = () => [];
    this.nodes = [];
    this.hearing = 'filtered';
    this.recording = null;
    this.source = null;
    this.offset = 0;
    this.startedAt = 0;
    this.microphone = null;
  }

  // The context and the fixed part of the graph, made at the first use (a
  // click: browsers start audio only from one).
  async start() {
    if (!this.context) {
      const context = new AudioContext({ latencyHint: 'interactive' });
      this.context = context;
      this.input = new GainNode(context);
      this.chainOut = new GainNode(context);
      this.dry = new GainNode(context, { gain: this.hearing === 'dry' ? 1 : 0 });
      this.wet = new GainNode(context, { gain: this.hearing === 'dry' ? 0 : 1 });
      const analyser = () => new AnalyserNode(context, { fftSize: 32768, smoothingTimeConstant: 0.6 });
      this.before = analyser();
      this.after = analyser();
      this.input.connect(this.dry).connect(context.destination);
      this.chainOut.connect(this.wet).connect(context.destination);
      this.input.connect(this.before);
      this.chainOut.connect(this.after);
      await this.rebuild();
    }
    await this.context.resume();
  }

  // A chain of as many nodes as notches, made again when the count changes;
  // otherwise only the values move, from the next render quantum. chainAt
  // gives the chain's notches (each a Cutoff and a Q) placed at a rate, the
  // context's. One change after the other, each on the graph the last one left.
  setNotches(chainAt) {
    this.work = (this.work ?? Promise.resolve()).then(() => this.takeNotches(chainAt));
    return this.work;
  }

  async takeNotches(chainAt) {
    this.chainAt = chainAt;
    if (!this.context)
      return;
    const notches = chainAt(this.context.sampleRate);
    if (this.nodes.length !== notches.length) {
      await this.rebuild();
      return;
    }
    const now = this.context.currentTime;
    this.nodes.forEach((node, i) => {
      node.cutoff.setValueAtTime(notches[i].cutoff, now);
      node.q.setValueAtTime(notches[i].q, now);
    });
  }

  async rebuild() {
    const context = this.context;
    const nodes = [];
    for (const { cutoff, q } of this.chainAt(context.sampleRate))
      nodes.push(await QuillmereNode.create(context, { cutoff, q, channels: 2 }));
    this.input.disconnect();
    this.nodes.forEach((node) => node.disconnect());
    this.input.connect(this.dry);
    this.input.connect(this.before);
    let last = this.input;
    for (const node of nodes)
      last = last.connect(node);
    last.connect(this.chainOut);
    this.nodes = nodes;
  }

  hear(which) {
    this.hearing = which;
    if (!this.context)
      return;
    const now = this.context.currentTime;
    this.dry.gain.setTargetAtTime(which === 'dry' ? 1 : 0, now, fade);
    this.wet.gain.setTargetAtTime(which === 'dry' ? 0 : 1, now, fade);
  }

  // ---------------------------------------------------------------------------
  // A recording.

  load(recording) {
    this.stopPlaying();
    this.recording = recording;
    this.buffer = null;
    this.offset = 0;
  }

  get duration() {
    return this.recording ? this.recording.channels[0].length / this.recording.rate : 0;
  }

  get playing() {
    return this.source !== null;
  }

  get position() {
    if (!this.playing)
      return this.offset;
    return Math.min(this.duration, this.context.currentTime - this.startedAt);
  }

  async play() {
    await this.start();
    this.stopMicrophone();
    if (!this.buffer) {
      const { channels, rate } = this.recording;
      this.buffer = new AudioBuffer({ numberOfChannels: channels.length, length: channels[0].length, sampleRate: rate });
      channels.forEach((channel, c) => this.buffer.copyToChannel(channel, c));
    }
    const offset = this.offset >= this.duration ? 0 : this.offset;
    const source = new AudioBufferSourceNode(this.context, { buffer: this.buffer });
    source.connect(this.input);
    source.onended = () => {
      if (this.source === source) {
        this.source = null;
        this.offset = this.duration;
        this.onEnded?.();
      }
    };
    this.startedAt = this.context.currentTime - offset;
    source.start(0, offset);
    this.source = source;
  }

  pause() {
    this.offset = this.position;
    this.stopPlaying();
  }

  stopPlaying() {
    const source = this.source;
    this.source = null;
    source?.stop();
    source?.disconnect();
  }

  async seek(seconds) {
    const wasPlaying = this.playing;
    this.stopPlaying();
    this.offset = Math.max(0, Math.min(this.duration, seconds));
    if (wasPlaying)
      await this.play();
  }

  // ---------------------------------------------------------------------------
  // The microphone: what the browser hears, unprocessed, through the chain.

  async startMicrophone() {
    await this.start();
    this.pause();
    const stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
    });
    const node = new MediaStreamAudioSourceNode(this.context, { mediaStream: stream });
    node.connect(this.input);
    this.microphone = { stream, node };
  }

  stopMicrophone() {
    if (!this.microphone)
      return;
    this.microphone.node.disconnect();
    this.microphone.stream.getTracks().forEach((track) => track.stop());
    this.microphone = null;
  }

  // ---------------------------------------------------------------------------
  // What the analysers hear now.

  spectra() {
    const read = (analyser) => {
      const db = new Float32Array(analyser.frequencyBinCount);
      analyser.getFloatFrequencyData(db);
      return db;
    };
    const before = read(this.before), after = read(this.after);
    const rate = this.context.sampleRate, size = this.before.fftSize;
    const frequencies = Float64Array.from({ length: before.length - 1 }, (_, i) => ((i + 1) * rate) / size);
    return { frequencies, before: Array.from(before.subarray(1)), after: Array.from(after.subarray(1)) };
  }

  // The level in dB at a frequency, before and after the chain: the loudest
  // bin within 3 % of it.
  levelsAt(frequency, spectra = this.spectra()) {
    const near = (db) => {
      let level = -Infinity;
      spectra.frequencies.forEach((f, i) => {
        if (Math.abs(f - frequency) <= frequency * 0.03)
          level = Math.max(level, db[i]);
      });
      return level;
    };
    return { before: near(spectra.before), after: near(spectra.after) };
  }
}
