// Where a notch goes. The filter's notch lies a little off its Cutoff (below
// it at low frequencies, 996.8 Hz for 1000 Hz at 48 kHz) and only on a grid
// of the values its single-precision arithmetic reaches, so a notch asked for
// at a frequency gets the Cutoff whose notch lies nearest it at the
// recording's rate: the one quillmere-render's --notch gets, found by the
// tool's own notch model (notch-model.wasm, built from its source), to the
// bit. A free Cutoff is taken as it is.
import { cutoffRange } from './filter.js';

let loaded;

// The notch model's exports, instantiated once.
export function notchModel(url = new URL('./notch-model.wasm', import.meta.url)) {
  loaded ??= fetch(url).then((response) => {
    if (!response.ok)
      throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return WebAssembly.instantiateStreaming(response, {});
  }).then(({ instance }) => instance.exports);
  return loaded;
}

// The Cutoff for a notch at hz at rate, and where its notch lies:
// { cutoff, notchHz, reached }. Beyond what any Cutoff reaches at that rate
// (reached false), the end of the range whose notch lies nearer.
export function placeNotch(model, hz, rate) {
  const { min, max } = cutoffRange;
  const cutoff = hz < rate / 2 ? model.cutoffNearest(hz, rate, min, max) : NaN;
  if (!Number.isNaN(cutoff))
    return { cutoff, notchHz: model.notchHz(cutoff, rate), reached: true };
  const end = hz >= model.notchHz(max, rate) ? max : min;
  return { cutoff: end, notchHz: model.notchHz(end, rate), reached: false };
}

// "50.009247": a Cutoff as quillmere-render's closing line names it, the
// shortest text of 6 digits or more that lies well inside the values that
// round to the same 32-bit float.
export function cutoffText(cutoff) {
  for (let digits = 6; digits <= 9; ++digits) {
    const value = Number(cutoff.toPrecision(digits));
    if (Math.fround(value * (1 - 1e-12)) === cutoff && Math.fround(value * (1 + 1e-12)) === cutoff)
      return String(value);
  }
  return String(cutoff);
}
