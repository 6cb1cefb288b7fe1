// Drives the page in headless Chromium as a user meets it: chooses a file,
// sets the controls, clicks Run, takes every file the page offers and
// compares it, byte for byte (series unzipped), with what ponyaran-render
// writes for the same picture and options.
//
// usage: node page_test.mjs RENDER WEB_DIR WORK_DIR [SCREENSHOT]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [render, webDir, workDir, screenshot] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures += 1;
    console.log(`FAIL ${what}`);
  } else console.log(`ok   ${what}`);
}

// The pictures: a 24-bit BMP, a palettised BMP and a transparent PNG.
fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });
const pictures = path.join(workDir, 'pictures');
fs.mkdirSync(pictures);
execFileSync('python3', [`${root}/bench/make_sprite.py`, `${pictures}/ramp.bmp`, '40', '32', '700']);
execFileSync('python3', [`${root}/bench/make_sprite.py`, `${pictures}/cube.bmp`, '36', '30', '600', '--bits', '8']);
fs.copyFileSync(`${root}/docs/sprite.png`, `${pictures}/sprite.png`);
execFileSync('python3', [`${root}/bench/make_sprite.py`, `${pictures}/wide.bmp`, '200', '20', '100']);
execFileSync('python3', [`${root}/bench/make_sprite.py`, `${pictures}/huge.bmp`, '3000', '4', '100']);
fs.writeFileSync(`${pictures}/notes.bmp`, 'these are notes, not a picture\n');
fs.writeFileSync(`${pictures}/cut.png`, fs.readFileSync(`${root}/tests/data/png/truncated.png`));

// What the renderer writes for `picture` with `options`, by file name.
function rendered(picture, options, run) {
  const out = fs.mkdtempSync(path.join(workDir, 'render-'));
  execFileSync(render, ['--quiet', '--format', 'bmp,png,gif,webp,sheet', '--out', `${out}/`, '--run', String(run),
    ...options, picture]);
  const files = new Map();
  for (const name of fs.readdirSync(out)) files.set(name, fs.readFileSync(path.join(out, name)));
  return files;
}

// What the page offers, by file name; each zip's members in its place.
async function offered(page) {
  const links = await page.$$eval('#downloads a', (as) => as.map((a) => ({ href: a.href, name: a.download })));
  const files = new Map();
  for (const link of links) {
    const base64 = await page.evaluate(async (href) => {
      const bytes = new Uint8Array(await (await fetch(href)).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }, link.href);
    const bytes = Buffer.from(base64, 'base64');
    if (!link.name.endsWith('.zip')) {
      files.set(link.name, bytes);
      continue;
    }
    const unzipped = fs.mkdtempSync(path.join(workDir, 'unzip-'));
    fs.writeFileSync(`${unzipped}.zip`, bytes);
    // unzip -t checks every member's CRC as well.
    execFileSync('unzip', ['-tq', `${unzipped}.zip`]);
    execFileSync('unzip', ['-q', `${unzipped}.zip`, '-d', unzipped]);
    for (const name of fs.readdirSync(unzipped)) files.set(name, fs.readFileSync(path.join(unzipped, name)));
  }
  return files;
}

function sameFiles(got, want, what) {
  const names = [...want.keys()].sort();
  const gotNames = [...got.keys()].sort();
  if (names.join() !== gotNames.join()) {
    check(false, `${what}: files ${gotNames.join(' ')} instead of ${names.join(' ')}`);
    return;
  }
  const differing = names.filter((name) => !got.get(name).equals(want.get(name)));
  check(differing.length === 0 && names.length > 0,
    `${what}: ${names.length} files byte-identical${differing.length ? `; differ: ${differing.join(' ')}` : ''}`);
}

async function choose(page, file) {
  const runs = await page.evaluate(() => document.body.dataset.loads || '0');
  const input = await page.$('#file');
  await input.uploadFile(file);
  await page.waitForFunction((n) => (document.body.dataset.loads || '0') !== n, {}, runs);
}

async function run(page) {
  const runs = await page.evaluate(() => document.body.dataset.runs || '0');
  await page.click('#run');
  await page.waitForFunction((n) => (document.body.dataset.runs || '0') !== n, { timeout: 120000 }, runs);
}

async function set(page, id, value) {
  await page.$eval(`#${id}`, (element, v) => {
    element.value = v;
    element.dispatchEvent(new Event('change', { bubbles: true }));
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, String(value));
}

// Serves the page as `./run --web` does.
const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
  { stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((resolve, reject) => {
  server.stdout.on('data', (data) => {
    const m = /port (\d+)/.exec(String(data));
    if (m) resolve(Number(m[1]));
  });
  server.on('exit', () => reject(new Error('the static server did not start')));
});
const address = `http://127.0.0.1:${port}/`;

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});
const cases = [
  // picture, effect, parameter, extra page settings and the renderer's options for them
  { picture: 'ramp.bmp', effect: 0, param: 3, page: {}, options: [] },
  { picture: 'cube.bmp', effect: 1, param: 2, page: { scale: 2, order: 'descending' }, options: ['--scale', '2', '--order', 'desc'] },
  { picture: 'sprite.png', effect: 2, param: 5, page: { sampling: 3, 'gif-alpha': 'threshold' }, options: ['--rate', '3', '--gif-alpha', 'threshold'] },
  { picture: 'ramp.bmp', effect: 3, param: 2, page: { delay: 70, hold: 500, loop: 3 }, options: ['--delay', '70', '--hold-last', '500', '--loop', '3'] },
  { picture: 'cube.bmp', effect: 2, param: 1, page: { scale: 3 }, options: ['--scale', '3'] },
  { picture: 'sprite.png', effect: 3, param: 3, page: {}, options: [] },
  { picture: 'sprite.png', effect: 0, param: 8, page: { scale: 4 }, options: ['--scale', '4'] },
  { picture: 'cube.bmp', effect: 0, param: 1, page: {}, options: [] },
  { picture: 'ramp.bmp', effect: 1, param: 1, page: {}, options: [] },
  { picture: 'ramp.bmp', effect: 2, param: 16, page: { scale: 2 }, options: ['--scale', '2'] },
  { picture: 'sprite.png', effect: 1, param: 4, page: {}, options: [] },
  { picture: 'cube.bmp', effect: 3, param: 1, page: { sampling: 1 }, options: ['--rate', '1'] },
];
const effectNames = ['weather-right', 'weather-left', 'antlion', 'burst'];
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => check(false, `page error: ${error.message}`));
  // Records when the canvas shows a new picture.
  await page.evaluateOnNewDocument(() => {
    window.frameTimes = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.frameTimes.push(performance.now());
      return put.apply(this, args);
    };
  });

  for (const c of cases) {
    await page.goto(address);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const picture = path.join(pictures, c.picture);
    await choose(page, picture);
    await set(page, 'effect', c.effect);
    await set(page, 'param', c.param);
    for (const [id, value] of Object.entries(c.page)) await set(page, id, value);
    const options = ['--effect', effectNames[c.effect], '--param', String(c.param), ...c.options];
    const what = `${c.picture} ${options.join(' ')}`;
    await run(page);
    sameFiles(await offered(page), rendered(picture, options, 1), `${what}, first run`);
    await run(page);
    sameFiles(await offered(page), rendered(picture, options, 2), `${what}, second run`);
  }

  // A click on a pixel picks the background as --bg X,Y does.
  {
    await page.goto(address);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    const picture = path.join(pictures, 'ramp.bmp');
    await choose(page, picture);
    const box = await (await page.$('#picture')).boundingBox();
    const zoom = box.width / 40;
    const [x, y] = [20, 16];  // a pixel of the coloured square, not the bottom-right's black
    await page.mouse.click(box.x + (x + 0.5) * zoom, box.y + (y + 0.5) * zoom);
    const shown = await page.$eval('#background', (e) => e.textContent);
    check(shown.includes(`pixel ${x}, ${y}`) && !shown.startsWith('#000000'), `a click picks pixel ${x},${y}: "${shown}"`);
    await set(page, 'effect', 3);
    await run(page);
    sameFiles(await offered(page), rendered(picture, ['--effect', 'burst', '--bg', `${x},${y}`], 1), `ramp.bmp --bg ${x},${y}`);
  }

  // A bad file gets its message and the page goes on with the next one.
  {
    await page.goto(address);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    // Over the limit: shown, the width in red, Run disabled.
    await choose(page, path.join(pictures, 'wide.bmp'));
    const wide = await page.evaluate(() => ({
      red: document.getElementById('width').classList.contains('over-limit'),
      heightRed: document.getElementById('height').classList.contains('over-limit'),
      run: document.getElementById('run').disabled,
    }));
    check(wide.red && !wide.heightRed && wide.run, `a 200 x 20 picture shows its width in red and Run disabled`);
    for (const bad of ['notes.bmp', 'cut.png', 'huge.bmp']) {
      const input = await page.$('#file');
      await input.uploadFile(path.join(pictures, bad));
      await page.waitForFunction(() => document.getElementById('message').textContent !== '');
      const message = await page.$eval('#message', (e) => e.textContent);
      check(message.startsWith(bad), `${bad} is refused: "${message}"`);
      await page.$eval('#message', (e) => { e.textContent = ''; });
    }
    const picture = path.join(pictures, 'sprite.png');
    await choose(page, picture);
    await page.evaluate(() => { window.frameTimes = []; });
    await run(page);
    sameFiles(await offered(page), rendered(picture, [], 1), 'sprite.png after the bad files');
    const message = await page.$eval('#message', (e) => e.textContent);
    check(message === '', 'the message is gone once a good picture runs');

    // Paced playback: the frames shown about 100 ms apart.
    const times = await page.evaluate(() => window.frameTimes);
    const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    const median = gaps[Math.floor(gaps.length / 2)];
    check(gaps.length >= 5 && median > 85 && median < 130 && gaps[0] > 60,
      `frames shown ${gaps.length + 1} times, gaps median ${median?.toFixed(1)} ms, shortest ${gaps[0]?.toFixed(1)} ms`);
  }

  // Every control is reached with Tab, in order, and has a label.
  {
    const ids = ['file', 'effect', 'param', 'sampling', 'order', 'scale', 'gif-alpha', 'delay', 'hold', 'loop', 'run'];
    await page.evaluate(() => document.activeElement?.blur());
    const reached = [];
    for (let i = 0; i < 20; ++i) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement?.id || ''));
    }
    const missing = ids.filter((id) => !reached.includes(id));
    check(missing.length === 0, `Tab reaches every control${missing.length ? `; not: ${missing.join(' ')}` : ''}`);
    const unlabelled = await page.evaluate((list) => list.filter((id) => document.getElementById(id).labels.length === 0
      && document.getElementById(id).tagName !== 'BUTTON'), ids);
    check(unlabelled.length === 0, `every control has a label${unlabelled.length ? `; not: ${unlabelled.join(' ')}` : ''}`);
  }

  if (screenshot) {
    await page.setViewport({ width: 1100, height: 820 });
    await page.goto(address);
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await choose(page, path.join(pictures, 'sprite.png'));
    await set(page, 'effect', 2);
    await run(page);
    await page.screenshot({ path: screenshot, fullPage: true });
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
