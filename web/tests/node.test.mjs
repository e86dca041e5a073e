// QuillmereNode in a real browser (headless Chromium): an OfflineAudioContext
// renders a recording through the node, with the cutoff and Q automated, and
// the output is quillmere-render's through the native plug-in for the same
// settings, bit for bit, each channel through a filter of its own; the state
// is the plug-ins' 8 bytes both ways.
//
//   QM_WEB_SITE=build/wasm/web/site/quillmere-web QM_RENDER=build/linux/bin/quillmere-render \
//     node --test web/tests/node.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { chromiumPath, siteDir, siteSuite } from './browser.mjs';
import { assertSameChannels, hummed, readWavFile, render, renderPath, writeFloatWav } from './fixtures.mjs';

const missing = !siteDir ? 'QM_WEB_SITE names no site' : !renderPath ? 'QM_RENDER names no quillmere-render'
  : !chromiumPath() ? 'no chromium on PATH, and QM_CHROMIUM names none' : false;

const rate = 48000;
const quantum = 128;

// quillmere-render's automation (--automate NAME=S:V,...): at each block's
// first sample, the value between the points around it, linear in the
// normalised value. Cutoff maps logarithmically, Q linearly.
const mappings = {
  cutoff: { toNormal: (hz) => Math.log(hz / 20) / 6.907755278982137, toPlain: (n) => Math.exp(n * 6.907755278982137) * 20 },
  q: { toNormal: (q) => (q - 0.5) / 9.5, toPlain: (n) => n * 9.5 + 0.5 },
};
function automationAt(points, mapping, seconds) {
  const next = points.findIndex(([t]) => seconds < t);
  if (next === 0)
    return mapping.toPlain(mapping.toNormal(points[0][1]));
  if (next < 0)
    return mapping.toPlain(mapping.toNormal(points.at(-1)[1]));
  const [t0, v0] = points[next - 1], [t1, v1] = points[next];
  const n0 = mapping.toNormal(v0), n1 = mapping.toNormal(v1);
  return mapping.toPlain(n0 + (n1 - n0) * ((seconds - t0) / (t1 - t0)));
}

// The values of each quantum, as 32-bit floats (the AudioParam's).
function quantumValues(points, mapping, quanta) {
  return Array.from({ length: quanta }, (_, k) => Math.fround(automationAt(points, mapping, (k * quantum) / rate)));
}
const automateOption = (name, points) => `${name}=${points.map(([t, v]) => `${t}:${v}`).join(',')}`;

// In the page: the recording through one node made with options, each
// AudioParam set to its quantum's value somewhere inside the quantum before,
// so that it lands on the quantum's edge.
async function renderInPage(page, channels, options, values = {}) {
  return page.evaluate(async (channels, options, values, rate, quantum) => {
    const { QuillmereNode } = await import('./quillmere.js');
    const length = channels[0].length;
    const context = new OfflineAudioContext(channels.length, length, rate);
    const buffer = context.createBuffer(channels.length, length, rate);
    channels.forEach((c, i) => buffer.copyToChannel(Float32Array.from(c), i));
    const source = new AudioBufferSourceNode(context, { buffer });
    if (options.state)
      options.state = Uint8Array.from(options.state);
    const node = await QuillmereNode.create(context, options);
    for (const [name, list] of Object.entries(values)) {
      list.forEach((value, k) => {
        if (k > 0 && value !== list[k - 1])
          node[name].setValueAtTime(value, (k * quantum - 1 - (k % 97)) / rate);
      });
    }
    source.connect(node).connect(context.destination);
    source.start();
    const rendered = await context.startRendering();
    return { channels: Array.from({ length: rendered.numberOfChannels }, (_, c) => Array.from(rendered.getChannelData(c))),
             cutoff: node.cutoff.value, q: node.q.value };
  }, channels.map((c) => Array.from(c)), options, values, rate, quantum);
}

describe('QuillmereNode in Chromium, against quillmere-render', { skip: missing }, () => {
  const site = siteSuite();
  const file = (name) => path.join(site.dir, name);

  test('automation at the quanta\'s edges, stereo, one filter per channel', async () => {
    const length = Math.round(rate * 2.5);
    const input = [hummed(length, rate, 50, 1), hummed(length, rate, 60, 2)];
    writeFloatWav(file('in.wav'), rate, input);
    const cutoffPoints = [[0, 50], [0.8, 400], [1.2, 60], [2, 60], [2.2, 5000]];
    const qPoints = [[0, 10], [1, 2], [1.5, 10]];
    render(file('in.wav'), '-o', file('out.wav'), '--block', String(quantum), '--sample-format', 'float',
      '--automate', automateOption('Cutoff', cutoffPoints), '--automate', automateOption('Q', qPoints));
    const expected = readWavFile(file('out.wav'));
    const quanta = Math.ceil(length / quantum);
    const values = { cutoff: quantumValues(cutoffPoints, mappings.cutoff, quanta),
                     q: quantumValues(qPoints, mappings.q, quanta) };
    const ours = await renderInPage(site.page, input, { cutoff: values.cutoff[0], q: values.q[0] }, values);
    assertSameChannels(ours.channels.map((c) => Float32Array.from(c)), expected.channels, 'the node');
    assert.deepEqual(site.problems, []);
  });

  test('the state: the plug-ins\' bytes, and a node that starts from them', async () => {
    render('--set', 'Cutoff=60,Q=8', '--save-state', file('hum60.state'));
    const saved = fs.readFileSync(file('hum60.state'));
    const theirs = await site.page.evaluate(async () => {
      const { QuillmereNode } = await import('./quillmere.js');
      const context = new AudioContext();
      const node = await QuillmereNode.create(context, { cutoff: 60, q: 8 });
      const state = Array.from(await node.getState());
      await context.close();
      return state;
    });
    assert.deepEqual(theirs, Array.from(saved), 'getState gives the plug-in\'s bytes');

    const length = rate;
    const input = [hummed(length, rate, 60, 3)];
    writeFloatWav(file('state-in.wav'), rate, input);
    render(file('state-in.wav'), '-o', file('state-out.wav'), '--load-state', file('hum60.state'),
      '--sample-format', 'float');
    const ours = await renderInPage(site.page, input, { state: Array.from(saved) });
    assertSameChannels(ours.channels.map((c) => Float32Array.from(c)),
      readWavFile(file('state-out.wav')).channels, 'a node started from the state');
    assert.deepEqual([ours.cutoff, ours.q], [60, 8], 'the AudioParams hold the state\'s values');
  });

  test('setState: taken, clamped, or refused with nothing changed', async () => {
    const results = await site.page.evaluate(async () => {
      const { QuillmereNode } = await import('./quillmere.js');
      const context = new AudioContext();
      const node = await QuillmereNode.create(context);
      const blob = (cutoff, q) => new Uint8Array(new Float32Array([cutoff, q]).buffer);
      const results = { defaults: Array.from(await node.getState()) };
      await node.setState(blob(632.5, 4));
      results.taken = [Array.from(await node.getState()), node.cutoff.value, node.q.value];
      await node.setState(blob(1e6, -Infinity).buffer);
      results.clamped = [Array.from(await node.getState()), node.cutoff.value, node.q.value];
      results.refused = [];
      for (const bad of [blob(NaN, 1), new Uint8Array(7), new Uint8Array(9)])
        results.refused.push(await node.setState(bad).then(() => 'taken', (error) => error.message));
      results.after = Array.from(await node.getState());
      results.createRefused = await QuillmereNode.create(context, { state: new Uint8Array(3) })
        .then(() => 'made', (error) => error.message);
      await context.close();
      return results;
    });
    const bytes = (cutoff, q) => Array.from(new Uint8Array(new Float32Array([cutoff, q]).buffer));
    assert.deepEqual(results.defaults, [0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f]);
    assert.deepEqual(results.taken, [bytes(632.5, 4), 632.5, 4]);
    assert.deepEqual(results.clamped, [bytes(20000, 0.5), 20000, 0.5]);
    for (const message of [...results.refused, results.createRefused])
      assert.match(message, /refused/);
    assert.deepEqual(results.after, bytes(20000, 0.5));
  });
});
