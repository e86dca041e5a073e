// Integer samples for a 16- or 24-bit WAV file, made from the filtered floats
// as quillmere-render makes them (tools/render/audio/integer_samples.h and
// dither.h, ported one for one: keep them alike), so that the page's 16- and
// 24-bit files are the tool's, bit for bit:
//
// A sample x of an output of b bits becomes x * 2^(b-1), plus the dither's
// noise, rounded to the nearest integer (ties to even) and clipped to
// -2^(b-1) .. 2^(b-1)-1; NaN becomes 0. The noise is triangular (TPDF), the
// difference of two uniform values of PCG32 from the tool's seed, one step
// either way; every sample draws it, in the order of the interleaved frames,
// but a sample that lies on an integer already takes none (no rounding error
// to spread: digital silence stays silence).

// PCG32's 64-bit state as two 32-bit halves, since JavaScript's numbers hold
// 53 bits: its multiplier and increment as halves, and the seed.
const multiplierHigh = 0x5851f42d, multiplierLow = 0x4c957f2d;
const multiplierLow0 = multiplierLow & 0xffff, multiplierLow1 = multiplierLow >>> 16;
const incrementHigh = 0x14057b7e, incrementLow = 0xf767814f;
const seedHigh = 0x853c49e6, seedLow = 0x748fea9b;
const twoTo32 = 4294967296;

class Dither {
  constructor() {
    this.high = seedHigh;
    this.low = seedLow;
  }

  // PCG32's next uniform value (its XSH RR output of the state before the step).
  uniform() {
    const high = this.high, low = this.low;
    // The state times the multiplier, modulo 2^64: the low halves' whole
    // product through 16-bit parts, whose products a double holds exactly,
    // and the cross products' low 32 bits, which are all the high half keeps.
    const low0 = low & 0xffff, low1 = low >>> 16;
    const middle = low0 * multiplierLow1 + low1 * multiplierLow0;
    const lowProduct = low0 * multiplierLow0 + (middle % 65536) * 65536;
    const carried = low1 * multiplierLow1 + Math.floor(middle / 65536) + Math.floor(lowProduct / twoTo32);
    const newLow = (lowProduct >>> 0) + incrementLow;
    this.low = newLow >>> 0;
    this.high = (carried + Math.imul(high, multiplierLow) + Math.imul(low, multiplierHigh) + incrementHigh +
                 (newLow >= twoTo32 ? 1 : 0)) >>> 0;
    // ((old >> 18) ^ old) >> 27, its low 32 bits; the rotation is old >> 59.
    const xorHigh = high ^ (high >>> 18), xorLow = low ^ ((low >>> 18) | (high << 14));
    const shifted = ((xorLow >>> 27) | (xorHigh << 5)) >>> 0;
    const rotation = high >>> 27;
    return ((shifted >>> rotation) | (shifted << ((32 - rotation) & 31))) >>> 0;
  }

  // The noise for the next sample, in steps of the output.
  next() {
    const first = this.uniform(), second = this.uniform();
    return (first - second) / twoTo32;
  }
}

// x rounded to the nearest integer, ties to even, for |x| < 2^51: with 1.5 *
// 2^52 added a double keeps no bits below the units, and taking it away again
// is exact.
const shifter = 1.5 * 2 ** 52;
const nearestInteger = (x) => (x + shifter) - shifter;
// Beyond this a sample is clipped whatever the noise; below it the rounding
// above holds.
const farOutside = 2 ** 50;

// The channels (Float32Arrays) as integers of bits bits, dithered: one
// Int32Array a channel, and how many samples were clipped.
export function integerSamples(channels, bits) {
  const scale = 2 ** (bits - 1), lowest = -scale, highest = scale - 1;
  const dither = new Dither();
  const integers = channels.map((channel) => new Int32Array(channel.length));
  let clipped = 0;
  for (let i = 0; i < channels[0].length; ++i) {
    for (let c = 0; c < channels.length; ++c) {
      let v = channels[c][i] * scale;
      const noise = dither.next();
      if (Math.abs(v) < farOutside && nearestInteger(v) !== v)
        v += noise;
      // The integer v rounds to lies outside from half a step beyond the
      // last (ties go to the even neighbour: 2^(b-1) above, -2^(b-1) below).
      if (v >= highest + 0.5) {
        v = highest;
        ++clipped;
      } else if (v < lowest - 0.5) {
        v = lowest;
        ++clipped;
      } else if (v === v) {
        v = nearestInteger(v);
      } else {
        v = 0;  // a NaN sample: silence
      }
      integers[c][i] = v;
    }
  }
  return { integers, clipped };
}
