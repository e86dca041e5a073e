// The two plots, drawn by uPlot over a logarithmic frequency axis: the chain's
// response, and the spectrum before and after it.
import uPlot from 'uplot';

const axisColour = '#b5c2cf';
const gridColour = 'rgba(181, 194, 207, 0.15)';

// The ticks of a decade labelled at 1, 2 and 5 only; uPlot passes null for
// the ticks it leaves out.
function hertzText(f) {
  if (f == null)
    return null;
  const lead = Number(f.toPrecision(1)) / 10 ** Math.floor(Math.log10(f));
  if (![1, 2, 5].includes(Math.round(lead)))
    return '';
  return f >= 1000 ? `${f / 1000} k` : `${f}`;
}

function axes(yLabel) {
  const axis = { stroke: axisColour, grid: { stroke: gridColour }, ticks: { stroke: gridColour } };
  return [
    { ...axis, label: 'Hz', values: (_, ticks) => ticks.map(hertzText) },
    { ...axis, label: yLabel, size: 60 },
  ];
}

function makePlot(element, series, yRange) {
  const plot = new uPlot({
    width: element.clientWidth || 600,
    height: 260,
    scales: { x: { time: false, distr: 3, log: 10, range: (_, min, max) => [10, max] },
              y: { range: yRange } },
    axes: axes('dB'),
    legend: { live: false },
    cursor: { drag: { x: false, y: false } },
    series: [{ label: 'Hz' }, ...series],
  }, [[10, 20000], ...series.map(() => [null, null])], element);
  new ResizeObserver(() => plot.setSize({ width: element.clientWidth, height: 260 })).observe(element);
  return plot;
}

export function responsePlot(element) {
  const plot = makePlot(element, [{ label: 'the chain', stroke: '#5fd4c0', width: 2 }], [-100, 6]);
  return (response) => plot.setData([Array.from(response.frequencies), response.db]);
}

export function spectrumPlot(element) {
  const plot = makePlot(element, [
    { label: 'before', stroke: '#f2b35e', width: 1.5 },
    { label: 'after', stroke: '#5fd4c0', width: 1.5 },
  ], (_, min, max) => [Math.max(-160, Math.floor(min / 10) * 10), Math.ceil(max / 10) * 10 + 5]);
  return (frequencies, before, after) => plot.setData([Array.from(frequencies), before, after ?? before.map(() => null)]);
}
