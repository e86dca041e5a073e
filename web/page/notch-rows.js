// The chain of notches as the person sets it, and its rows on the page. Each
// notch is a frequency and a Q, the frequency either where the notch goes
// ("Notch at": placed as quillmere-render's --notch places one, at the
// recording's rate) or the filter's Cutoff itself ("Cutoff": as --set
// Cutoff= gives it), with the slider of a logarithmic scale beside it.
import { cutoffRange, qRange } from './filter.js';
import { cutoffText, placeNotch } from './notch-placement.js';

// notch: { kind: 'at' | 'cutoff', hz, q }.
// The chain at rate: each notch's Cutoff and Q, where its notch lies, and
// whether it lies where it was asked for ('at' beyond the filter's reach does not).
export function chainAt(model, notches, rate) {
  return notches.map(({ kind, hz, q }) => {
    if (kind === 'at')
      return { q, ...placeNotch(model, hz, rate) };
    return { cutoff: hz, q, notchHz: model.notchHz(hz, rate), reached: true };
  });
}

const hzText = (f) => `${Number(f.toPrecision(7))} Hz`;

// What a notch's row says of its filter: the Cutoff, and where its notch lies.
function placementText(notch, placed, rate) {
  const lies = `the notch lies at ${hzText(placed.notchHz)}`;
  if (notch.kind === 'cutoff')
    return `At ${rate} Hz ${lies}.`;
  const cutoff = `Cutoff ${cutoffText(placed.cutoff)} Hz`;
  return placed.reached ? `${cutoff}: ${lies} at ${rate} Hz.`
    : `Beyond the filter's reach at ${rate} Hz: ${cutoff}, where ${lies}.`;
}

// A value typed or slid into a field: a number within the range, or null.
function fieldValue(input, range) {
  const value = input.valueAsNumber;
  const valid = Number.isFinite(value) && value >= range.min && value <= range.max;
  input.setAttribute('aria-invalid', String(!valid));
  return valid ? value : null;
}

// The slider of a frequency: logarithmic, 0 to 1000 steps over 20 Hz to 20 kHz.
const sliderOf = (hz) => Math.round((1000 * Math.log(hz / cutoffRange.min)) / Math.log(1000));
const hzOfSlider = (step) => Number((cutoffRange.min * 1000 ** (step / 1000)).toFixed(2));

// The row of notch number index + 1, as placed at rate; change(index, what)
// takes a new kind, frequency or Q, remove(index) the notch away.
export function notchRow(notch, index, placed, rate, { change, remove }) {
  const number = index + 1;
  const row = document.createElement('li');
  row.className = 'notch';
  row.innerHTML = `
    <span class="name">Notch ${number}</span>
    <select class="kind" aria-label="What the frequency of notch ${number} is">
      <option value="at">Notch at</option>
      <option value="cutoff">Cutoff</option>
    </select>
    <label><span class="visually-hidden">Frequency of notch ${number}</span>
      <input type="number" class="frequency" min="${cutoffRange.min}" max="${cutoffRange.max}" step="0.01" required> Hz</label>
    <input type="range" class="frequency-slider" min="0" max="1000" step="1" aria-label="Frequency of notch ${number}, on a scale">
    <label>Q<span class="visually-hidden"> of notch ${number}</span>
      <input type="number" class="q" min="${qRange.min}" max="${qRange.max}" step="0.1" required></label>
    <button type="button" class="button remove">Remove<span class="visually-hidden"> notch ${number}</span></button>
    <output class="placed"></output>`;
  const kind = row.querySelector('.kind'), frequency = row.querySelector('.frequency');
  const slider = row.querySelector('.frequency-slider'), q = row.querySelector('.q');
  kind.value = notch.kind;
  frequency.value = Number(notch.hz.toPrecision(12));
  slider.value = sliderOf(notch.hz);
  q.value = notch.q;
  showPlacement(row, notch, placed, rate);

  kind.addEventListener('change', () => change(index, { kind: kind.value }));
  frequency.addEventListener('input', () => {
    const value = fieldValue(frequency, cutoffRange);
    if (value !== null) {
      slider.value = sliderOf(value);
      change(index, { hz: value });
    }
  });
  slider.addEventListener('input', () => {
    frequency.value = hzOfSlider(slider.valueAsNumber);
    change(index, { hz: fieldValue(frequency, cutoffRange) });
  });
  q.addEventListener('input', () => {
    const value = fieldValue(q, qRange);
    if (value !== null)
      change(index, { q: value });
  });
  row.querySelector('.remove').addEventListener('click', () => remove(index));
  return row;
}

// A row's text of where its notch lies, once the notch has moved.
export function showPlacement(row, notch, placed, rate) {
  const output = row.querySelector('.placed');
  output.textContent = placementText(notch, placed, rate);
  output.dataset.cutoff = String(placed.cutoff);
  output.classList.toggle('beyond', !placed.reached);
}
