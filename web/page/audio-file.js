// A recording opened from a file: its samples as 32-bit floats per channel, at
// its own sample rate. A WAV file of integer or float samples is read sample
// for sample as quillmere-render reads it through libsndfile (an integer of N
// bits divided by 2^(N-1), 8-bit samples around 128, doubles rounded to the
// nearest float), so that the page filters the very numbers the plug-ins
// would: wavefile reads the container (its chunks, the format, the extensible
// header's sub-format), and the data chunk's samples are taken from its bytes
// here, which for a recording of minutes is a hundred times faster than
// wavefile's own unpacking of every sample. Every other format (FLAC, Ogg,
// MP3, AAC, and WAV files of other codings) the browser decodes, at 48000 Hz.
import { WaveFile } from './wave-file.js';

// One sample at a byte offset of the data chunk, as a number, by coding and size.
const sampleReaders = {
  integer8: (view, at) => (view.getUint8(at) - 128) / 128,
  integer16: (view, at) => view.getInt16(at, true) / 32768,
  integer24: (view, at) => (view.getUint8(at) | (view.getUint8(at + 1) << 8) | (view.getInt8(at + 2) << 16)) / 8388608,
  integer32: (view, at) => view.getInt32(at, true) / 2147483648,
  float32: (view, at) => view.getFloat32(at, true),
  float64: (view, at) => view.getFloat64(at, true),
};

// The channels and rate of a WAV file of integer or float samples; null for
// one of another coding.
export function readWav(bytes) {
  const wav = new WaveFile(bytes);
  const { audioFormat, subformat, bitsPerSample, numChannels, sampleRate } = wav.fmt;
  const format = audioFormat === 0xfffe ? subformat?.[0] : audioFormat;
  const read = sampleReaders[`${format === 3 ? 'float' : format === 1 ? 'integer' : 'other'}${bitsPerSample}`];
  if (!read || numChannels < 1)
    return null;
  const data = wav.data.samples;
  const size = bitsPerSample / 8;
  const frames = Math.floor(data.length / (size * numChannels));
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const channels = Array.from({ length: numChannels }, () => new Float32Array(frames));
  for (let frame = 0, at = 0; frame < frames; ++frame) {
    for (let c = 0; c < numChannels; ++c, at += size)
      channels[c][frame] = read(view, at);
  }
  return { rate: sampleRate, channels, decodedBy: 'read as it is' };
}

// The browser's decoder, at the rate of a context made for it.
async function decode(bytes) {
  const context = new OfflineAudioContext(1, 1, 48000);
  const buffer = await context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  return {
    rate: buffer.sampleRate,
    channels: Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c).slice()),
    decodedBy: `decoded by the browser at ${buffer.sampleRate} Hz`,
  };
}

function isWav(bytes) {
  const tag = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  return bytes.length >= 12 && (tag(0) === 'RIFF' || tag(0) === 'RIFX') && tag(8) === 'WAVE';
}

// The recording in file; throws an Error that names the file and the reason.
export async function openRecording(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let recording = null;
  try {
    recording = isWav(bytes) ? readWav(bytes) : null;
    recording ??= await decode(bytes);
  } catch (error) {
    throw new Error(`${file.name}: this browser cannot read it as audio (${error.message || error})`);
  }
  if (recording.channels.length === 0 || recording.channels[0].length === 0)
    throw new Error(`${file.name}: it holds no samples`);
  return { name: file.name, ...recording };
}

// The name of the cleaned file: the recording's, with "-clean" before a .wav.
export function cleanName(name) {
  const dot = name.lastIndexOf('.');
  return `${dot > 0 ? name.slice(0, dot) : name}-clean.wav`;
}
