// A complete run with every output of the 192 x 192 picture with 4096
// particles: in the page (headless Chromium, timed inside the page, from the
// click on Run until every file is offered) against ponyaran-render natively
// writing the same files. Each round opens the page afresh and runs twice:
// the first run pays the module's warm-up, the second is the page's steady
// speed. Prints the median of ROUNDS of each, the time from opening the page
// until it is ready, the longest stall of the page's 10 ms timer during the
// runs, and the size of the page's files, plain and gzip-compressed.
//
// usage: node bench/page_vs_native.mjs [ROUNDS]   (after scripts/test-web,
// which builds the module and installs puppeteer-core into tests/web/)
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const require = createRequire(`${root}/tests/web/package.json`);
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
const rounds = Number(process.argv[2] || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ponyaran-bench-'));
const picture = path.join(work, 'sprite.bmp');
execFileSync('python3', [`${root}/bench/make_sprite.py`, picture, '192', '192', '4096']);

const native = [];
for (let i = 0; i < rounds; ++i) {
  const start = process.hrtime.bigint();
  execFileSync(`${root}/build/bin/ponyaran-render`, ['--quiet', '-f', 'bmp,png,gif,webp,sheet', '-o', `${work}/out/`, picture]);
  native.push(Number(process.hrtime.bigint() - start) / 1e6);
}

const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', `${root}/web`],
  { stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((resolve) => server.stdout.on('data', (d) => {
  const m = /port (\d+)/.exec(String(d));
  if (m) resolve(m[1]);
}));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });
const page = await browser.newPage();
const first = [];
const later = [];
const ready = [];
const stalls = [];
const timed = async () => {
  const runs = await page.evaluate(() => document.body.dataset.runs || '0');
  await page.evaluate(() => {
    window.ticks = [];
    window.ticker = setInterval(() => window.ticks.push(performance.now()), 10);
  });
  await page.click('#run');
  await page.waitForFunction((n) => (document.body.dataset.runs || '0') !== n, { timeout: 300000 }, runs);
  const ticks = await page.evaluate(() => { clearInterval(window.ticker); return window.ticks; });
  stalls.push(Math.max(...ticks.slice(1).map((t, i) => t - ticks[i])));
  const ms = Number(await page.evaluate(() => document.body.dataset.runMs));
  if (!(ms > 0)) throw new Error(`the run failed: ${await page.evaluate(() => document.getElementById("message").textContent + " " + document.getElementById("status").textContent)}`);
  return ms;
};
try {
  for (let i = 0; i < rounds; ++i) {
    await page.goto(`http://127.0.0.1:${port}/?round=${i}`);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    ready.push(await page.evaluate(() => performance.now()));
    await (await page.$('#file')).uploadFile(picture);
    await page.waitForFunction(() => document.body.dataset.loads === '1');
    await page.$$eval('#outputs input', (boxes) => boxes.forEach((box) => { box.checked = true; }));
    first.push(await timed());
    later.push(await timed());
  }
} finally {
  await browser.close();
  server.kill();
}
const size = (files) => files.reduce((n, f) => n + fs.statSync(`${root}/web/${f}`).size, 0);
const gzipped = (files) => files.reduce((n, f) => n + zlib.gzipSync(fs.readFileSync(`${root}/web/${f}`), { level: 9 }).length, 0);
const files = ['ponyaran.wasm', 'ponyaran.js', 'page.js', 'worker.js', 'index.html', 'page.css', 'sw.js'];
console.log(`native ponyaran-render: median ${median(native).toFixed(0)} ms of ${native.map((t) => t.toFixed(0)).join(' ')}`);
const ms = (xs) => `median ${median(xs).toFixed(0)} ms of ${xs.map((t) => t.toFixed(0)).join(' ')}`;
console.log(`page, first run after opening: ${ms(first)}: ${(median(first) / median(native)).toFixed(2)}x native (goal: at most 2x)`);
console.log(`page, second run: ${ms(later)}: ${(median(later) / median(native)).toFixed(2)}x native (goal: at most 1.5x)`);
console.log(`page, opened until ready: ${ms(ready)}`);
console.log(`page's 10 ms timer during the runs: longest gap ${Math.max(...stalls).toFixed(0)} ms (goal: at most 100 ms on a quiet machine)`);
console.log(`module and page: ${size(files)} bytes, ${gzipped(files)} bytes gzip -9 (goal: under 1 MB)`);
fs.rmSync(work, { recursive: true, force: true });
