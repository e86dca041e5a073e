// The page: a recording (a file or the microphone), a chain of notches, what
// the chain does (its response and the spectrum before and after), listening
// dry or filtered, and the whole file filtered into a WAV file to download.
//
// The chain is a list of notches, each a Cutoff in Hz and a Q, as
// quillmere-render's stages are; whatever proposes notches (a finder of the
// hum, a notch placed at a frequency) sets the list through setNotches.
import { cleanName, openRecording } from './audio-file.js';
import { chainResponse, filteredSpectrum, notchDepths, spectrum } from './analysis.js';
import { cutoffRange, moduleExports, qRange } from './filter.js';
import { Live } from './live.js';
import { responsePlot, spectrumPlot } from './plots.js';
import { floatWav, renderRecording } from './render.js';

const $ = (id) => document.getElementById(id);
const live = new Live();
const drawResponse = responsePlot($('response'));
const drawSpectrum = spectrumPlot($('spectrum'));

let notches = [{ cutoff: 50, q: 10 }];
let recording = null;
let before = null;  // the recording's spectrum
let downloadUrl = null;

const secondsText = (s) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;
const dbText = (db) => (db === -Infinity ? '−∞' : `${db.toFixed(1).replace('-', '−')}`);
const hzText = (f) => `${Number(f.toFixed(2))} Hz`;

// ---------------------------------------------------------------------------
// The notches.

// A value typed or slid into a field: a number within the range, or null.
function fieldValue(input, range) {
  const value = input.valueAsNumber;
  const valid = Number.isFinite(value) && value >= range.min && value <= range.max;
  input.setAttribute('aria-invalid', String(!valid));
  return valid ? value : null;
}

// The slider of a cutoff: logarithmic, 0 to 1000 steps over 20 Hz to 20 kHz.
const sliderOfCutoff = (cutoff) => Math.round((1000 * Math.log(cutoff / cutoffRange.min)) / Math.log(1000));
const cutoffOfSlider = (step) => Number((cutoffRange.min * 1000 ** (step / 1000)).toFixed(2));

function notchRow(notch, index) {
  const number = index + 1;
  const row = document.createElement('li');
  row.className = 'notch';
  row.innerHTML = `
    <span class="name">Notch ${number}</span>
    <label>Cutoff<span class="visually-hidden"> of notch ${number}</span>
      <input type="number" class="cutoff" min="${cutoffRange.min}" max="${cutoffRange.max}" step="0.01" required> Hz</label>
    <input type="range" class="cutoff-slider" min="0" max="1000" step="1" aria-label="Cutoff of notch ${number}, on a scale">
    <label>Q<span class="visually-hidden"> of notch ${number}</span>
      <input type="number" class="q" min="${qRange.min}" max="${qRange.max}" step="0.1" required></label>
    <button type="button" class="button remove">Remove<span class="visually-hidden"> notch ${number}</span></button>`;
  const cutoff = row.querySelector('.cutoff'), slider = row.querySelector('.cutoff-slider');
  const q = row.querySelector('.q');
  cutoff.value = notch.cutoff;
  slider.value = sliderOfCutoff(notch.cutoff);
  q.value = notch.q;
  cutoff.addEventListener('input', () => {
    const value = fieldValue(cutoff, cutoffRange);
    if (value !== null) {
      slider.value = sliderOfCutoff(value);
      changeNotch(index, { cutoff: value });
    }
  });
  slider.addEventListener('input', () => {
    cutoff.value = cutoffOfSlider(slider.valueAsNumber);
    changeNotch(index, { cutoff: fieldValue(cutoff, cutoffRange) });
  });
  q.addEventListener('input', () => {
    const value = fieldValue(q, qRange);
    if (value !== null)
      changeNotch(index, { q: value });
  });
  row.querySelector('.remove').addEventListener('click', () => {
    setNotches(notches.filter((_, i) => i !== index));
    const rows = $('notches').querySelectorAll('.remove');
    (rows[Math.min(index, rows.length - 1)] ?? $('add-notch')).focus();
  });
  return row;
}

function showNotches() {
  $('notches').replaceChildren(...notches.map(notchRow));
  $('add-harmonics').disabled = notches.length === 0;
}

function changeNotch(index, change) {
  notches = notches.map((notch, i) => (i === index ? { ...notch, ...change } : notch));
  chainChanged();
}

export function setNotches(list) {
  notches = list.map(({ cutoff, q }) => ({ cutoff, q }));
  showNotches();
  chainChanged();
}

$('add-notch').addEventListener('click', () => {
  const last = notches.at(-1);
  setNotches([...notches, last ? { cutoff: Math.min(cutoffRange.max, last.cutoff * 2), q: last.q }
                              : { cutoff: cutoffRange.default, q: 10 }]);
  $('notches').querySelectorAll('.cutoff').item(notches.length - 1).focus();
});

$('add-harmonics').addEventListener('click', () => {
  const [{ cutoff, q }] = notches;
  setNotches([1, 2, 3, 4].map((n) => ({ cutoff: Math.min(cutoffRange.max, cutoff * n), q })));
});

// ---------------------------------------------------------------------------
// What the chain does.

const rateNow = () => recording?.rate ?? live.context?.sampleRate ?? 48000;

// At most one measurement a frame, of the notches as they are then.
let responseFrame = 0;
function showResponse() {
  cancelAnimationFrame(responseFrame);
  responseFrame = requestAnimationFrame(measureResponse);
}

async function measureResponse() {
  const wasm = await moduleExports();
  const response = await chainResponse(wasm, rateNow(), notches);
  drawResponse(response);
  const depths = notchDepths(response, notches);
  $('response-summary').textContent = notches.length === 0 ? 'No notch: the chain passes everything.' :
    depths.map((d, i) => d && `notch ${i + 1}: ${dbText(d.db)} dB at ${hzText(d.frequency)}`).filter(Boolean).join('; ') + '.';
}

// The spectrum after the chain, once the notches have stopped moving for a moment.
let spectrumTimer = 0, spectrumRun = 0;
function scheduleSpectrum() {
  clearTimeout(spectrumTimer);
  if (!recording || live.microphone)
    return;
  spectrumTimer = setTimeout(async () => {
    const run = ++spectrumRun;
    const wasm = await moduleExports();
    const after = await filteredSpectrum(wasm, recording.channels, recording.rate, notches);
    if (run !== spectrumRun || !recording)
      return;
    drawSpectrum(before.frequencies, before.db, after.db);
    const levels = notches.map(({ cutoff }) => {
      const i = before.frequencies.findIndex((f) => f >= cutoff);
      return i < 0 ? null : `${hzText(cutoff)}: ${dbText(before.db[i])} → ${dbText(after.db[i])} dB`;
    }).filter(Boolean);
    $('spectrum-summary').textContent = levels.length ? `At the notches: ${levels.join('; ')}.` : '';
    document.body.dataset.spectrum = 'ready';
  }, 250);
}

function chainChanged() {
  showResponse();
  live.setNotches(notches);
  document.body.dataset.spectrum = 'stale';
  scheduleSpectrum();
}

// ---------------------------------------------------------------------------
// The recording.

async function takeRecording(file) {
  $('source-status').textContent = `Opening ${file.name}…`;
  try {
    recording = await openRecording(file);
  } catch (error) {
    $('source-status').textContent = error.message;
    return;
  }
  stopMicrophone();
  live.load(recording);
  const { name, rate, channels, decodedBy } = recording;
  $('source-status').textContent = `${name}: ${channels.length === 1 ? 'mono' : `${channels.length} channels`}, ` +
    `${rate} Hz, ${secondsText(channels[0].length / rate)} (${decodedBy}).`;
  for (const id of ['play', 'position', 'render'])
    $(id).disabled = false;
  $('download').hidden = true;
  $('progress').hidden = true;
  $('render-status').textContent = `Will be written as ${cleanName(name)}, 32-bit float WAV.`;
  showTime();
  before = await spectrum(recording.channels, recording.rate);
  drawSpectrum(before.frequencies, before.db, null);
  chainChanged();
}

$('file').addEventListener('change', () => {
  const [file] = $('file').files;
  if (file)
    takeRecording(file);
});

const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const [file] = event.dataTransfer.files;
  if (file)
    takeRecording(file);
});

// ---------------------------------------------------------------------------
// Listening.

function showTime() {
  const duration = live.duration;
  const position = live.position;
  $('time').textContent = `${secondsText(position)} / ${secondsText(duration)}`;
  const slider = $('position');
  slider.max = String(duration || 1);
  if (document.activeElement !== slider || !live.playing)
    slider.value = String(position);
  $('position').setAttribute('aria-valuetext', `${secondsText(position)} of ${secondsText(duration)}`);
}

function tick() {
  if (live.playing)
    showTime();
  if (live.microphone) {
    const spectra = live.spectra();
    drawSpectrum(spectra.frequencies, spectra.before, spectra.after);
    if (notches.length) {
      const { before: b, after: a } = live.levelsAt(notches[0].cutoff, spectra);
      $('live-level').textContent = `At ${hzText(notches[0].cutoff)}: ${dbText(b)} dB before the chain, ${dbText(a)} dB after.`;
      $('live-level').dataset.before = String(b);
      $('live-level').dataset.after = String(a);
    }
  }
  requestAnimationFrame(tick);
}
requestAnimationFrame(tick);

$('play').addEventListener('click', async () => {
  if (live.playing) {
    live.pause();
    $('play').textContent = 'Play';
  } else {
    await live.play();
    $('play').textContent = 'Pause';
  }
  $('microphone').setAttribute('aria-pressed', 'false');
});
live.onEnded = () => {
  $('play').textContent = 'Play';
  showTime();
};

$('position').addEventListener('input', () => {
  live.seek($('position').valueAsNumber);
  showTime();
});

for (const radio of document.querySelectorAll('input[name="hear"]'))
  radio.addEventListener('change', () => live.hear(radio.value));

function stopMicrophone() {
  live.stopMicrophone();
  $('microphone').setAttribute('aria-pressed', 'false');
  $('microphone').textContent = 'Listen to the microphone';
  $('live-level').textContent = '';
}

$('microphone').addEventListener('click', async () => {
  if (live.microphone) {
    stopMicrophone();
    if (before)
      scheduleSpectrum();
    return;
  }
  try {
    await live.startMicrophone();
  } catch (error) {
    $('source-status').textContent = `The microphone is not available: ${error.message}`;
    return;
  }
  $('play').textContent = 'Play';
  $('microphone').setAttribute('aria-pressed', 'true');
  $('microphone').textContent = 'Stop the microphone';
  $('source-status').textContent = 'Listening to the microphone, live, through the chain (use headphones).';
});

// ---------------------------------------------------------------------------
// The clean file.

$('render').addEventListener('click', async () => {
  const button = $('render'), progress = $('progress'), link = $('download');
  button.disabled = true;
  link.hidden = true;
  progress.hidden = false;
  progress.value = 0;
  $('render-status').textContent = 'Filtering…';
  const started = performance.now();
  try {
    const filtered = await renderRecording(recording, notches, (done) => (progress.value = done));
    if (downloadUrl)
      URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(floatWav(filtered, recording.rate));
    link.href = downloadUrl;
    link.download = cleanName(recording.name);
    link.textContent = `Download ${link.download}`;
    link.hidden = false;
    const seconds = (performance.now() - started) / 1000;
    $('render-status').textContent = `Filtered in ${seconds.toFixed(1)} s: ${link.download}, ` +
      `${filtered.length === 1 ? 'mono' : `${filtered.length} channels`}, ${recording.rate} Hz, 32-bit float.`;
    document.body.dataset.renderSeconds = String(seconds);
  } catch (error) {
    $('render-status').textContent = `The file could not be filtered: ${error.message}`;
  } finally {
    button.disabled = false;
  }
});

showNotches();
chainChanged();
