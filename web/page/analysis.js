// What the page draws: the chain's response, measured from its impulse
// response as quillmere-render's response command measures it, and the
// spectrum of a recording, Welch's average of Hann-windowed frames. The
// transforms are fft.js's.
import FFT from 'fft.js';

import { filterInPlace } from './filter.js';

const floorDb = -160;
const dbOfPower = (power) => Math.max(floorDb, 10 * Math.log10(power));

// The magnitude at each bin from 1 to size / 2 of a transform's output.
function powers(fft, input, output, scale) {
  fft.realTransform(output, input);
  const result = new Float64Array(input.length / 2);
  for (let k = 1; k <= result.length; ++k) {
    const re = output[2 * k], im = output[2 * k + 1];
    result[k - 1] = (re * re + im * im) * scale;
  }
  return result;
}

const binFrequencies = (size, rate) => Float64Array.from({ length: size / 2 }, (_, i) => ((i + 1) * rate) / size);

// The chain's gain in dB by frequency, from 65536 samples of its impulse
// response at rate, padded with zeros to a transform of 2^19 points (bins 0.09
// Hz apart at 48 kHz, so that a notch's depth shows), then gathered into
// buckets spaced logarithmically, each the deepest gain it holds.
export async function chainResponse(wasm, rate, notches, { length = 1 << 16, size = 1 << 19, buckets = 1500 } = {}) {
  const impulse = new Float32Array(length);
  impulse[0] = 1;
  await filterInPlace(wasm, rate, notches, impulse);
  const padded = new Float64Array(size);
  padded.set(impulse);
  const fft = new FFT(size);
  const gains = powers(fft, padded, fft.createComplexArray(), 1);
  const low = Math.log(10), high = Math.log(rate / 2);
  const frequencies = [], db = [];
  let bucket = -1;
  gains.forEach((gain, i) => {
    const f = ((i + 1) * rate) / size;
    const at = Math.floor(((Math.log(f) - low) / (high - low)) * buckets);
    if (f < 10)
      return;
    if (at !== bucket) {
      bucket = at;
      frequencies.push(f);
      db.push(dbOfPower(gain));
    } else if (dbOfPower(gain) < db.at(-1)) {
      frequencies[frequencies.length - 1] = f;
      db[db.length - 1] = dbOfPower(gain);
    }
  });
  return { frequencies, db };
}

// The deepest point of a response within a tenth of each notch's cutoff: its
// frequency and gain, for the summary a screen reader reads.
export function notchDepths(response, notches) {
  return notches.map(({ cutoff }) => {
    let best = -1;
    response.frequencies.forEach((f, i) => {
      if (f > cutoff / 1.1 && f < cutoff * 1.1 && (best < 0 || response.db[i] < response.db[best]))
        best = i;
    });
    return best < 0 ? null : { frequency: response.frequencies[best], db: response.db[best] };
  });
}

// The level of a recording's channels mixed, by frequency: Welch's average of
// Hann windows of size samples, overlapping by half, scaled so that a sine at
// full scale reads 0 dB. Yields to the page between slices of frames.
export async function spectrum(channels, rate, size = 16384) {
  const fft = new FFT(size);
  const window = Float64Array.from({ length: size }, (_, i) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / size));
  const windowSum = window.reduce((a, b) => a + b, 0);
  const scale = 4 / (windowSum * windowSum);
  const sum = new Float64Array(size / 2);
  const frame = new Float64Array(size), output = fft.createComplexArray();
  const length = channels[0].length;
  let frames = 0;
  for (let start = 0; start + size <= length || (frames === 0 && start === 0); start += size / 2) {
    for (let i = 0; i < size; ++i) {
      let mixed = 0;
      for (const channel of channels)
        mixed += channel[start + i] ?? 0;
      frame[i] = (mixed / channels.length) * window[i];
    }
    powers(fft, frame, output, scale).forEach((p, k) => (sum[k] += p));
    if (++frames % 256 === 0)
      await new Promise((resolve) => setTimeout(resolve));
  }
  return { frequencies: binFrequencies(size, rate), db: Array.from(sum, (p) => dbOfPower(p / frames)) };
}

// The spectrum after the chain: each channel filtered (a copy), then measured.
export async function filteredSpectrum(wasm, channels, rate, notches) {
  const filtered = [];
  for (const channel of channels)
    filtered.push(await filterInPlace(wasm, rate, notches, channel.slice(), { yieldEvery: 16 }));
  return spectrum(filtered, rate);
}
