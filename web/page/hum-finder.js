// Mains hum in a recording: its fundamental near 50 or 60 Hz to the hundredth
// of a hertz, each harmonic's level above the noise around it, and which of
// them are worth a notch. The steps are quillmere-render's hum finder's, as
// tools/render/measure/hum_finder.h states them (numbered as there), ported
// one for one with fft.js in FFTW's place, so that the page finds in a file
// what `quillmere-render hum` finds in it: keep the two alike.
import FFT from 'fft.js';

// The numbers of the steps, in their order.
const longestSeconds = 60;   // 1
const shortestSeconds = 1;
const windowSeconds = 4;     // 2
const leastPower = 1e-30;
const noiseBandHz = 10;      // 3
const narrowestGuardHz = 1;
const guardResolutions = 3;
const lowestHundredths = [4900, 5900];  // 6: 49.00 Hz and 59.00 Hz on
const candidateHundredths = 200;
const scoreFloorDb = 6;
const notchLevelDb = 10;     // 7
const fitResolutions = 0.25;
const aloneLevelDb = 20;     // 9
export const harmonicsLooked = 16;  // 5

const roundedToHundredths = (hz) => Math.round(hz * 100) / 100;

function powerOfTwoFrom(n) {
  let p = 1;
  while (p < n)
    p *= 2;
  return p;
}

// Step 2, a window at a time: the Hann-windowed samples, zero-padded, their
// power per bin summed over every window of every channel.
class Welch {
  constructor(window) {
    this.size = powerOfTwoFrom(2 * window);
    this.fft = new FFT(this.size);
    this.hann = Float64Array.from({ length: window }, (_, i) => 0.5 - 0.5 * Math.cos(2 * Math.PI * i / window));
    this.input = new Float64Array(this.size);
    this.output = new Float64Array(2 * this.size);
    this.power = new Float64Array(this.size / 2 + 1);
    this.windows = 0;
  }

  // The window of channel's samples from start on.
  add(channel, start) {
    const { hann, input, output, power } = this;
    for (let i = 0; i < hann.length; ++i)
      input[i] = channel[start + i] * hann[i];
    this.fft.realTransform(output, input);
    for (let k = 0; k < power.length; ++k)
      power[k] += output[2 * k] * output[2 * k] + output[2 * k + 1] * output[2 * k + 1];
    ++this.windows;
  }

  average() {
    return this.power.map((p) => Math.max(p / this.windows, leastPower));
  }
}

// Steps 1 and 2: the Welch average of the first 60 s of a recording's channels
// (Float32Arrays at rate), and what it was made of: { sampleRate, frames (n),
// window (S), power (P, N/2 + 1 bins) }. Throws when the recording holds less
// than a second. Lets the page breathe between windows.
export async function humSpectrum(channels, rate) {
  const total = channels[0].length;
  const longest = Math.round(longestSeconds * rate);
  const nominal = Math.round(windowSeconds * rate);
  const window = Math.min(nominal, total);
  if (window < shortestSeconds * rate)
    throw new Error('it holds less than the second that finding hum needs');
  const hop = Math.floor(window / 2);
  const welch = new Welch(window);
  // read: the frames read so far, of which the last window's are the last.
  let read = window;
  for (;;) {
    for (const channel of channels)
      welch.add(channel, read - window);
    await new Promise((resolve) => setTimeout(resolve));
    if (window < nominal || read + hop > longest)
      break;
    const more = Math.min(hop, total - read);
    read += more;
    if (more < hop)
      break;
  }
  return { sampleRate: rate, frames: read, window, power: welch.average() };
}

// Steps 3 to 9 over one spectrum.
class Finder {
  constructor({ power, sampleRate, window }) {
    this.power = power;
    this.rate = sampleRate;
    this.binHz = sampleRate / (2 * (power.length - 1));
    this.resolution = sampleRate / window;
    this.guard = Math.max(narrowestGuardHz, guardResolutions * this.resolution);
  }

  // Step 5: how many harmonics of f are looked at.
  harmonicsOf(f) {
    let k = 0;
    while (k < harmonicsLooked && (k + 1) * f + noiseBandHz + this.resolution < this.rate / 2)
      ++k;
    return k;
  }

  // Step 3.
  noiseAt(f) {
    const first = Math.max(1, Math.ceil((f - noiseBandHz) / this.binHz));
    const last = Math.min(Math.floor((f + noiseBandHz) / this.binHz), this.power.length - 2);
    const around = [];
    for (let k = first; k <= last; ++k) {
      const off = Math.abs(k * this.binHz - f);
      if (off >= this.guard && off <= noiseBandHz)
        around.push(this.power[k]);
    }
    around.sort((a, b) => a - b);
    return around[Math.floor(around.length / 2)];
  }

  levelOf(peakPower, f) {
    return 10 * Math.log10(peakPower / this.noiseAt(f));
  }

  // Step 4.
  peakNear(f) {
    const { power, binHz, resolution } = this;
    const first = Math.ceil((f - resolution) / binHz);
    const last = Math.floor((f + resolution) / binHz);
    let top = first;
    for (let k = first; k <= last; ++k) {
      if (power[k] > power[top])
        top = k;
    }
    const a = Math.log(power[top - 1]), c = Math.log(power[top]), e = Math.log(power[top + 1]);
    const curve = a - 2 * c + e;
    const d = curve < 0 ? Math.min(0.5, Math.max(-0.5, 0.5 * (a - e) / curve)) : 0;
    return { hz: (top + d) * binHz, power: Math.exp(c - 0.25 * (a - e) * d) };
  }

  // Step 7's test.
  fits(peak, level, f) {
    return level >= notchLevelDb && Math.abs(peak.hz - f) <= fitResolutions * this.resolution;
  }

  // Step 6.
  candidate() {
    let best = 0, bestScore = -1;
    for (const lowest of lowestHundredths) {
      for (let i = lowest; i <= lowest + candidateHundredths; ++i) {
        const f = i / 100;
        let score = 0;
        for (let k = 1; k <= this.harmonicsOf(f); ++k) {
          const bin = Math.round(k * f / this.binHz);
          score += Math.max(0, this.levelOf(this.power[bin], k * f) - scoreFloorDb);
        }
        if (score > bestScore) {
          bestScore = score;
          best = f;
        }
      }
    }
    return best;
  }

  // Step 7.
  refined(f) {
    let frequencies = 0, numbers = 0;
    for (let k = 1; k <= this.harmonicsOf(f); ++k) {
      const peak = this.peakNear(k * f);
      if (this.fits(peak, this.levelOf(peak.power, k * f), k * f)) {
        frequencies += peak.hz;
        numbers += k;
      }
    }
    return numbers > 0 ? frequencies / numbers : f;
  }

  // Steps 8 and 9.
  report(frames) {
    const fundamental = this.refined(this.candidate());
    const harmonics = [];
    let worth = 0;
    for (let k = 1; k <= this.harmonicsOf(fundamental); ++k) {
      const peak = this.peakNear(k * fundamental);
      const levelDb = this.levelOf(peak.power, k * fundamental);
      const notch = this.fits(peak, levelDb, k * fundamental);
      harmonics.push({ number: k, hz: roundedToHundredths(k * fundamental), levelDb, notch });
      worth += notch ? 1 : 0;
    }
    const found = worth >= 2 || (worth === 1 && harmonics[0].notch && harmonics[0].levelDb >= aloneLevelDb);
    return {
      sampleRate: this.rate,
      seconds: frames / this.rate,
      found,
      fundamentalHz: roundedToHundredths(fundamental),
      mainsHz: roundedToHundredths(fundamental) < 55 ? 50 : 60,
      harmonics: found ? harmonics : [],
    };
  }
}

// The hum in a spectrum of humSpectrum: { sampleRate, seconds (analysed),
// found, fundamentalHz (to 0.01 Hz; when not found, the best candidate's),
// mainsHz (50 or 60), harmonics (from the fundamental up, when found: each
// { number, hz (to 0.01 Hz), levelDb, notch (worth one) }) }.
export function findHum(spectrum) {
  return new Finder(spectrum).report(spectrum.frames);
}

// The frequencies worth a notch, from the lowest up; none without hum.
export const humNotches = (hum) => hum.harmonics.filter((h) => h.notch).map((h) => h.hz);
