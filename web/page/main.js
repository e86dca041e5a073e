// The page: a recording (a file or the microphone), a chain of notches, what
// the chain does (its response and the spectrum before and after), listening
// dry or filtered, and the whole file filtered into a WAV file to download.
//
// The chain is a list of notches, each a frequency and a Q, as
// quillmere-render's stages are: a notch at a frequency is placed there as its
// --notch places one, a free Cutoff taken as --set gives it (notch-rows.js).
// The hum finder proposes a chain for each recording (hum-finder.js); whatever
// else proposes notches sets the list through setNotches.
import { cleanName, openRecording } from './audio-file.js';
import { chainResponse, filteredSpectrum, notchDepths, spectrum } from './analysis.js';
import { cutoffRange, moduleExports } from './filter.js';
import { findHum, humNotches, humSpectrum } from './hum-finder.js';
import { Live } from './live.js';
import { notchModel } from './notch-placement.js';
import { chainAt, notchRow, showPlacement } from './notch-rows.js';
import { responsePlot, spectrumPlot } from './plots.js';
import { renderRecording, wavFile } from './render.js';

const $ = (id) => document.getElementById(id);
const live = new Live();
const drawResponse = responsePlot($('response'));
const drawSpectrum = spectrumPlot($('spectrum'));
const model = await notchModel();

let notches = [{ kind: 'at', hz: 50, q: 10 }];
let recording = null;
let hum = null;     // what the hum finder found in the recording
let before = null;  // the recording's spectrum
let downloadUrl = null;

const secondsText = (s) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;
const dbText = (db) => (db === -Infinity ? '−∞' : `${db.toFixed(1).replace('-', '−')}`);
const hzText = (f) => `${Number(f.toFixed(2))} Hz`;

// The rate the chain is placed at: the recording's, else the live context's.
const rateNow = () => recording?.rate ?? live.context?.sampleRate ?? 48000;
const chainNow = (rate = rateNow()) => chainAt(model, notches, rate);

// ---------------------------------------------------------------------------
// The notches.

const rowHandlers = {
  change: changeNotch,
  remove(index) {
    setNotches(notches.filter((_, i) => i !== index));
    const rows = $('notches').querySelectorAll('.remove');
    (rows[Math.min(index, rows.length - 1)] ?? $('add-notch')).focus();
  },
};

function showNotches() {
  const rate = rateNow(), chain = chainNow(rate);
  $('notches').replaceChildren(...notches.map((notch, i) => notchRow(notch, i, chain[i], rate, rowHandlers)));
  $('add-harmonics').disabled = notches.length === 0;
}

// A row's own fields stay as they are typed in; only what it says of its
// notch follows.
function changeNotch(index, change) {
  notches = notches.map((notch, i) => (i === index ? { ...notch, ...change } : notch));
  const rate = rateNow();
  showPlacement($('notches').children[index], notches[index], chainNow(rate)[index], rate);
  chainChanged();
}

export function setNotches(list) {
  notches = list.map(({ kind, hz, q }) => ({ kind, hz, q }));
  showNotches();
  chainChanged();
}

$('add-notch').addEventListener('click', () => {
  const last = notches.at(-1);
  setNotches([...notches, last ? { ...last, hz: Math.min(cutoffRange.max, last.hz * 2) }
                              : { kind: 'at', hz: cutoffRange.default, q: 10 }]);
  $('notches').querySelectorAll('.frequency').item(notches.length - 1).focus();
});

// As quillmere-render's --hum HZ --harmonics 3: the first notch's frequency
// and its multiples.
$('add-harmonics').addEventListener('click', () => {
  const [first] = notches;
  setNotches([1, 2, 3, 4].map((n) => ({ ...first, hz: Math.min(cutoffRange.max, first.hz * n) })));
});

// ---------------------------------------------------------------------------
// The hum in the recording.

// The chain the finding proposes: a notch at each harmonic worth one, Q 10,
// as quillmere-render's --hum auto makes it.
const proposedNotches = (found) => humNotches(found).map((hz) => ({ kind: 'at', hz, q: 10 }));

function showHum(found) {
  const table = $('hum-table'), use = $('use-hum');
  const seconds = `${found.seconds.toFixed(2)} s`;
  if (!found.found) {
    $('hum-status').textContent = `No mains hum in the first ${seconds}: the notches are as they were.`;
    table.hidden = use.hidden = true;
    return;
  }
  const worth = found.harmonics.filter((h) => h.notch);
  $('hum-status').textContent = `Hum at ${hzText(found.fundamentalHz)} (${found.mainsHz} Hz mains) in the first ` +
    `${seconds}; ${worth.length === 1 ? 'a notch at it' : `${worth.length} notches at it and its harmonics`}, ` +
    'proposed below.';
  const shown = found.harmonics.slice(0, found.harmonics.findLastIndex((h) => h.notch) + 1);
  table.tBodies[0].replaceChildren(...shown.map((h) => {
    const row = document.createElement('tr');
    for (const text of [String(h.number), hzText(h.hz), `${dbText(h.levelDb)} dB`, h.notch ? 'yes' : 'no'])
      row.insertCell().textContent = text;
    return row;
  }));
  table.hidden = false;
  use.hidden = false;
  use.textContent = `Use the ${worth.length === 1 ? 'proposed notch' : `${worth.length} proposed notches`}`;
}

// The recording's hum found (for the recording still open when it is), and
// its notches taken into the chain. The finding, with the file's name, is
// also the body's data-hum, for the page's tests.
let humRun = 0;
async function lookForHum() {
  const run = ++humRun, looked = recording;
  $('hum-status').textContent = 'Looking for mains hum…';
  $('hum-table').hidden = $('use-hum').hidden = true;
  let found = null, failure = null;
  try {
    found = findHum(await humSpectrum(looked.channels, looked.rate));
  } catch (error) {
    failure = error.message;
  }
  if (run !== humRun)
    return;
  hum = found;
  if (hum) {
    showHum(hum);
    if (hum.found)
      setNotches(proposedNotches(hum));
  } else {
    $('hum-status').textContent = `No hum can be looked for in ${looked.name}: ${failure}.`;
  }
  document.body.dataset.hum = JSON.stringify({ file: looked.name, ...(hum ?? { failure }) });
}

$('use-hum').addEventListener('click', () => setNotches(proposedNotches(hum)));

// ---------------------------------------------------------------------------
// What the chain does.

// At most one measurement a frame, of the notches as they are then.
let responseFrame = 0;
function showResponse() {
  cancelAnimationFrame(responseFrame);
  responseFrame = requestAnimationFrame(measureResponse);
}

async function measureResponse() {
  const wasm = await moduleExports();
  const rate = rateNow(), chain = chainNow(rate);
  const response = await chainResponse(wasm, rate, chain);
  drawResponse(response);
  const depths = notchDepths(response, chain);
  $('response-summary').textContent = notches.length === 0 ? 'No notch: the chain passes everything.' :
    depths.map((d, i) => d && `notch ${i + 1}: ${dbText(d.db)} dB at ${hzText(d.frequency)}`).filter(Boolean).join('; ') + '.';
}

// The spectrum after the chain, once the notches have stopped moving for a moment.
let spectrumTimer = 0, spectrumRun = 0;
function scheduleSpectrum() {
  clearTimeout(spectrumTimer);
  if (!recording || !before || live.microphone)
    return;
  spectrumTimer = setTimeout(async () => {
    const run = ++spectrumRun;
    const wasm = await moduleExports();
    const chain = chainNow(recording.rate);
    const after = await filteredSpectrum(wasm, recording.channels, recording.rate, chain);
    if (run !== spectrumRun || !recording)
      return;
    drawSpectrum(before.frequencies, before.db, after.db);
    const levels = chain.map(({ notchHz }) => {
      const i = before.frequencies.findIndex((f) => f >= notchHz);
      return i < 0 ? null : `${hzText(notchHz)}: ${dbText(before.db[i])} → ${dbText(after.db[i])} dB`;
    }).filter(Boolean);
    $('spectrum-summary').textContent = levels.length ? `At the notches: ${levels.join('; ')}.` : '';
    document.body.dataset.spectrum = 'ready';
  }, 250);
}

function chainChanged() {
  showResponse();
  live.setNotches(chainNow);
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
  before = null;
  live.load(recording);
  const { name, rate, channels, decodedBy } = recording;
  $('source-status').textContent = `${name}: ${channelsText(channels.length)}, ` +
    `${rate} Hz, ${secondsText(channels[0].length / rate)} (${decodedBy}).`;
  for (const id of ['play', 'position', 'render'])
    $(id).disabled = false;
  $('download').hidden = true;
  $('progress').hidden = true;
  clean = null;
  tellCleanFormat();
  showTime();
  // The notches placed at the recording's rate, then at the hum it holds.
  showNotches();
  await lookForHum();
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
      const [{ notchHz }] = chainAt(model, notches.slice(0, 1), live.context.sampleRate);
      const { before: b, after: a } = live.levelsAt(notchHz, spectra);
      $('live-level').textContent = `At ${hzText(notchHz)}: ${dbText(b)} dB before the chain, ${dbText(a)} dB after.`;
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

// The sample formats a clean file is written in, as its status names them.
const formatTexts = { float: '32-bit float', 24: '24-bit, dithered', 16: '16-bit, dithered' };
const sampleFormat = () => ($('sample-format').value === 'float' ? 'float' : Number($('sample-format').value));
const channelsText = (count) => (count === 1 ? 'mono' : `${count} channels`);

// The recording as last filtered: its channels, rate and clean name, and how
// long the filtering took; written again in another sample format when one
// is chosen.
let clean = null, filtering = false;

function offerClean() {
  const link = $('download'), format = sampleFormat();
  const { blob, clipped } = wavFile(clean.channels, clean.rate, format);
  if (downloadUrl)
    URL.revokeObjectURL(downloadUrl);
  downloadUrl = URL.createObjectURL(blob);
  link.href = downloadUrl;
  link.download = clean.name;
  link.textContent = `Download ${clean.name}`;
  link.hidden = false;
  const clips = clipped === 0 ? '' : ` ${clipped} ${clipped === 1 ? 'sample' : 'samples'} clipped at full scale.`;
  $('render-status').textContent = `Filtered in ${clean.seconds.toFixed(1)} s: ${clean.name}, ` +
    `${channelsText(clean.channels.length)}, ${clean.rate} Hz, ${formatTexts[format]}.${clips}`;
}

function tellCleanFormat() {
  $('render-status').textContent = `Will be written as ${cleanName(recording.name)}, ${formatTexts[sampleFormat()]} WAV.`;
}

// While the file is being filtered, the format chosen is the one it is
// written in when done.
$('sample-format').addEventListener('change', () => {
  if (filtering)
    return;
  if (clean)
    offerClean();
  else if (recording)
    tellCleanFormat();
});

$('render').addEventListener('click', async () => {
  const button = $('render'), progress = $('progress');
  button.disabled = true;
  filtering = true;
  clean = null;
  $('download').hidden = true;
  progress.hidden = false;
  progress.value = 0;
  $('render-status').textContent = 'Filtering…';
  const started = performance.now();
  try {
    const channels = await renderRecording(recording, chainNow(recording.rate), (done) => (progress.value = done));
    const seconds = (performance.now() - started) / 1000;
    clean = { channels, rate: recording.rate, name: cleanName(recording.name), seconds };
    offerClean();
    document.body.dataset.renderSeconds = String(seconds);
  } catch (error) {
    $('render-status').textContent = `The file could not be filtered: ${error.message}`;
  } finally {
    filtering = false;
    button.disabled = false;
  }
});

showNotches();
chainChanged();
