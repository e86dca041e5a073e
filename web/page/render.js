// The whole recording through the chain, offline, in an OfflineAudioContext
// with one QuillmereNode per notch: the very nodes a web developer uses, whose
// output is the plug-ins' bit for bit. Progress is told at each tenth, where
// the rendering is suspended for a moment.
import WavEncoder from 'wav-encoder';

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

// A WAV file of 32-bit float samples, written by wav-encoder.
export function floatWav(channels, rate) {
  const bytes = WavEncoder.encode.sync({ sampleRate: rate, channelData: channels }, { float: true });
  return new Blob([bytes], { type: 'audio/wav' });
}
