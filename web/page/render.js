// The whole recording through the chain, offline, in an OfflineAudioContext
// with one QuillmereNode per notch: the very nodes a web developer uses, whose
// output is the plug-ins' bit for bit. Progress is told at each tenth, where
// the rendering is suspended for a moment.
import WavEncoder from 'wav-encoder';

import { integerSamples } from './integer-samples.js';
import { QuillmereNode } from './quillmere.js';

export async function renderRecording(recording, notches, onProgress = () => {}) {
  const { channels, rate } = recording;
  const length = channels[0].length;
  const context = new OfflineAudioContext(channels.length, length, rate);
  const buffer = context.createBuffer(channels.length, length, rate);
  channels.forEach((channel, c) => buffer.copyToChannel(channel, c));
  const source = new AudioBufferSourceNode(context, { buffer });
  let last = source;
  for (const { cutoff, q } of notches) {
    const node = await QuillmereNode.create(context, { cutoff, q, channels: channels.length });
    last.connect(node);
    last = node;
  }
  last.connect(context.destination);
  source.start();
  const duration = length / rate;
  for (let tenth = 1; tenth < 10; ++tenth) {
    const at = (duration * tenth) / 10;
    // Two tenths in one render quantum (a short recording) suspend once.
    context.suspend(at).then(() => {
      onProgress(tenth / 10);
      context.resume();
    }, () => {});
  }
  const rendered = await context.startRendering();
  onProgress(1);
  return Array.from({ length: rendered.numberOfChannels }, (_, c) => rendered.getChannelData(c));
}

// A WAV file of the channels at rate, written by wav-encoder, in a sample
// format: 'float' (32-bit float, the filter's samples as they are), or 24 or
// 16 (bits), integers dithered as quillmere-render dithers them
// (integer-samples.js). Each integer n goes to wav-encoder as n / 2^(b-1), a
// float that holds it exactly, which its symmetric coding multiplies back by
// 2^(b-1) and rounds: n again. { blob, clipped } (samples clipped at full
// scale).
export function wavFile(channels, rate, format) {
  if (format === 'float') {
    const bytes = WavEncoder.encode.sync({ sampleRate: rate, channelData: channels }, { float: true });
    return { blob: new Blob([bytes], { type: 'audio/wav' }), clipped: 0 };
  }
  const { integers, clipped } = integerSamples(channels, format);
  const step = 2 ** (1 - format);
  const channelData = integers.map((channel) => {
    const floats = new Float32Array(channel.length);  // a loop: Float32Array.from's callback takes seconds
    for (let i = 0; i < channel.length; ++i)
      floats[i] = channel[i] * step;
    return floats;
  });
  const bytes = WavEncoder.encode.sync({ sampleRate: rate, channelData }, { bitDepth: format, symmetric: true });
  return { blob: new Blob([bytes], { type: 'audio/wav' }), clipped };
}
