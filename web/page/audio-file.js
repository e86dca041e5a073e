// A recording opened from a file: its samples as 32-bit floats per channel, at
// its own sample rate. A WAV file of integer or float samples is read by
// wavefile, sample for sample as quillmere-render reads it (an integer of N
// bits divided by 2^(N-1), 8-bit samples around 128), so that the page filters
// the very numbers the plug-ins would; every other format (FLAC, Ogg, MP3,
// AAC, and WAV files of other codings) the browser decodes, at the rate of the
// context that decodes it.
import { WaveFile } from './wave-file.js';

const floatDepths = new Set(['32f', '64']);

// The channels and rate of a WAV file of integer or float samples; null for
// one of another coding.
export function readWav(bytes) {
  const wav = new WaveFile(bytes);
  const format = wav.fmt.audioFormat === 0xfffe ? wav.fmt.subformat?.[0] : wav.fmt.audioFormat;
  // wavefile reads the float samples of an extensible header (as
  // quillmere-render and many editors write them) as integers: the header is
  // said again in the plain form, for it to read them as floats.
  if (format === 3 && wav.fmt.audioFormat !== 3) {
    wav.fmt.audioFormat = 3;
    wav.fromBuffer(wav.toBuffer());
  }
  const depth = wav.bitDepth;
  const isFloat = format === 3 && floatDepths.has(depth);
  const isInteger = format === 1 && ['8', '16', '24', '32'].includes(depth);
  if (!isFloat && !isInteger)
    return null;
  let samples = wav.getSamples(false, Float64Array);
  if (wav.fmt.numChannels === 1)
    samples = [samples];
  const bits = Number.parseInt(depth, 10);
  const toFloat = isFloat ? (x) => x : bits === 8 ? (x) => (x - 128) / 128 : (x) => x / 2 ** (bits - 1);
  return {
    rate: wav.fmt.sampleRate,
    channels: samples.map((channel) => Float32Array.from(channel, toFloat)),
    decodedBy: 'read as it is',
  };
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
