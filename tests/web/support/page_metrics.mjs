// What a page costs while it runs: its frames and long tasks, recorded in the page, and its
// memory: the memory of the browser's renderer processes (the pages' and their workers'; read
// from /proc, so Linux only), the JavaScript heap and the DOM's node count.
import { readFileSync } from 'node:fs';

// Starts recording every frame's time and every long task (over 50 ms) in the page.
export async function recordFrames(page) {
  await page.evaluate(() => {
    window.kvrFrames = [];
    window.kvrLongTasks = [];
    const frame = (time) => {
      window.kvrFrames.push(time);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) window.kvrLongTasks.push(task.duration);
    }).observe({ type: 'longtask' });
  });
}

// The frames and long tasks since recordFrames or the last call: { frames, over33, longestFrame,
// longTasks, longestTask } (milliseconds), and clears the record.
export async function takeFrames(page) {
  return page.evaluate(() => {
    const times = window.kvrFrames.splice(0);
    const gaps = times.slice(1).map((time, i) => time - times[i]);
    const tasks = window.kvrLongTasks.splice(0);
    return {
      frames: gaps.length,
      over33: gaps.filter((gap) => gap > 1000 / 30).length,
      longestFrame: Math.round(Math.max(0, ...gaps)),
      longTasks: tasks.length,
      longestTask: Math.round(Math.max(0, ...tasks)),
    };
  });
}

export function describeFrames({ frames, over33, longestFrame, longTasks, longestTask }) {
  return `${frames} frames, ${over33} over 33 ms, the longest ${longestFrame} ms; ` +
    `${longTasks} long tasks, the longest ${longestTask} ms`;
}

// A process's share of the memory in use (its proportional set size: each shared page counted in
// part in each process sharing it, so that the processes' figures add up), in MB.
function proportionalMegabytes(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n').find((l) => l.startsWith('Pss:'));
    return Number(line.split(/\s+/)[1]) / 1024;
  } catch {
    return 0;  // a process that has ended since it was listed
  }
}

// { renderers: MB in use by all renderer processes together, heap: MB of JavaScript heap in
// use, nodes: DOM nodes } of the browser and the page, after a garbage collection in the page
// and its workers: memory still in use, not memory not yet collected.
export async function memoryOf(page) {
  for (const client of [page.mainFrame().client, ...page.workers().map((worker) => worker.client)]) {
    await client.send('HeapProfiler.collectGarbage');
  }
  const browserSession = await page.browser().target().createCDPSession();
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  await browserSession.detach();
  const renderers = processInfo.filter((process) => process.type === 'renderer').map((process) => proportionalMegabytes(process.id));
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const { metrics } = await session.send('Performance.getMetrics');
  await session.detach();
  const metric = (name) => metrics.find((m) => m.name === name).value;
  return {
    renderers: Math.round(renderers.reduce((a, b) => a + b, 0)),
    heap: Math.round(metric('JSHeapUsedSize') / 1048576),
    nodes: metric('Nodes'),
  };
}
