// Drives the page as a user meets it, in Debian's Chromium and in Firefox
// ESR (over WebDriver BiDi): chooses a file, sets the controls, clicks Run,
// takes every file the page offers and compares it, byte for byte (series
// unzipped), with what ponyaran-render writes for the same picture and
// options; then the paths out of a run, replay, a fresh engine, the keyboard
// pick, installability and the page offline.
//
// usage: node page_test.mjs RENDER WEB_DIR WORK_DIR [SCREENSHOT]
//   CHROMIUM, FIREFOX: the browsers (FIREFOX= skips Firefox)
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [render, webDir, workDir, screenshot] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const firefox = process.env.FIREFOX ?? '/usr/bin/firefox-esr';

let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures += 1;
    console.log(`FAIL ${what}`);
  } else console.log(`ok   ${what}`);
}

// The pictures: a 24-bit BMP, a palettised BMP, a transparent PNG, the
// benchmark's 192 x 192 picture and bad files.
fs.rmSync(workDir, { recursive: true, force: true });
fs.mkdirSync(workDir, { recursive: true });
const pictures = path.join(workDir, 'pictures');
fs.mkdirSync(pictures);
const sprite = (name, ...args) => execFileSync('python3', [`${root}/bench/make_sprite.py`, `${pictures}/${name}`, ...args]);
sprite('ramp.bmp', '40', '32', '700');
sprite('cube.bmp', '36', '30', '600', '--bits', '8');
fs.copyFileSync(`${root}/docs/sprite.png`, `${pictures}/sprite.png`);
sprite('wide.bmp', '200', '20', '100');
sprite('huge.bmp', '3000', '4', '100');
sprite('big.bmp', '192', '192', '4096');
sprite('one.bmp', '4', '4', '1');
// A PNG of the same title as ramp.bmp, whose files would take ramp.bmp's names.
execFileSync('/usr/bin/python3', ['-c', 'import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])',
  `${pictures}/ramp.bmp`, `${pictures}/ramp.png`]);
fs.writeFileSync(`${pictures}/notes.bmp`, 'these are notes, not a picture\n');
fs.writeFileSync(`${pictures}/notes.png`, 'these are notes, not a picture\n');
// A bad file of ramp.bmp's name.
fs.mkdirSync(`${pictures}/bad`);
fs.writeFileSync(`${pictures}/bad/ramp.bmp`, 'these are notes, not a picture\n');
fs.writeFileSync(`${pictures}/cut.png`, fs.readFileSync(`${root}/tests/data/png/truncated.png`));

const AllFormats = 'bmp,png,gif,webp,sheet';
const readFolder = (folder) => new Map(fs.readdirSync(folder).map((n) => [n, fs.readFileSync(path.join(folder, n))]));

// What the renderer writes for `picture` with `options`, by file name.
function rendered(picture, options, run, formats = AllFormats) {
  const out = fs.mkdtempSync(path.join(workDir, 'render-'));
  execFileSync(render, ['--quiet', '--format', formats, '--out', `${out}/`, '--run', String(run), ...options, picture]);
  return readFolder(out);
}

// What the command the page shows writes, run as it says with the picture
// in place of its name.
function commanded(command, picture) {
  const words = command.split(' ');
  if (words[0] !== 'ponyaran-render' || words[1] !== path.basename(picture)) return new Map();
  const out = fs.mkdtempSync(path.join(workDir, 'command-'));
  execFileSync(render, ['--quiet', '--out', `${out}/`, picture, ...words.slice(2)]);
  return readFolder(out);
}

async function fetched(page, href) {
  const base64 = await page.evaluate(async (url) => {
    const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, href);
  return Buffer.from(base64, 'base64');
}

function unzipped(bytes) {
  const folder = fs.mkdtempSync(path.join(workDir, 'unzip-'));
  fs.writeFileSync(`${folder}.zip`, bytes);
  // unzip -t checks every member's CRC as well.
  execFileSync('unzip', ['-tq', `${folder}.zip`]);
  execFileSync('unzip', ['-q', `${folder}.zip`, '-d', folder]);
  return readFolder(folder);
}

// What the page offers, by file name; each series zip's members in its place.
async function offered(page) {
  const links = await page.$$eval('#downloads a:not(#download-all)', (as) => as.map((a) => ({ href: a.href, name: a.download })));
  const files = new Map();
  for (const link of links) {
    const bytes = await fetched(page, link.href);
    if (link.name.endsWith('.zip')) for (const [name, member] of unzipped(bytes)) files.set(name, member);
    else files.set(link.name, bytes);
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

const counter = (page, name) => page.evaluate((n) => document.body.dataset[n] || '0', name);
async function changes(page, name, act, timeout = 180000) {
  const before = await counter(page, name);
  await act();
  await page.waitForFunction((n, b) => (document.body.dataset[n] || '0') !== b, { timeout }, name, before);
}
const choose = (page, file) => changes(page, 'loads', async () => (await page.$('#file')).uploadFile(file));
const run = (page) => changes(page, 'runs', () => page.click('#run'));
const text = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

async function set(page, id, value) {
  await page.$eval(`#${id}`, (element, v) => {
    element.value = v;
    element.dispatchEvent(new Event('change', { bubbles: true }));
    element.dispatchEvent(new Event('input', { bubbles: true }));
  }, String(value));
}
async function outputs(page, formats) {
  await page.$$eval('#outputs input', (boxes, words) => boxes.forEach((box) => {
    box.checked = words.includes(box.dataset.word);
    box.dispatchEvent(new Event('change', { bubbles: true }));
  }), formats.split(','));
}
async function open(page) {
  await page.goto(address);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
}

// Serves the page as `./run --web` does.
function serve() {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', webDir],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = new Promise((resolve, reject) => {
    server.stdout.on('data', (data) => {
      const m = /port (\d+)/.exec(String(data));
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', () => reject(new Error('the static server did not start')));
  });
  return { server, port };
}
const served = serve();
const address = `http://127.0.0.1:${await served.port}/`;

const cases = [
  // picture, effect, parameter, extra page settings and the renderer's options for them
  { picture: 'ramp.bmp', effect: 0, param: 3, page: {}, options: [] },
  { picture: 'cube.bmp', effect: 1, param: 2, page: { scale: 2, order: 'descending' }, options: ['--scale', '2', '--order', 'desc'] },
  { picture: 'sprite.png', effect: 2, param: 5, page: { sampling: 3, 'gif-alpha': 'threshold' }, options: ['--rate', '3', '--gif-alpha', 'threshold'] },
  { picture: 'ramp.bmp', effect: 3, param: 2, page: { delay: 70, hold: 500, loop: 3 }, options: ['--delay', '70', '--hold-last', '500', '--loop', '3'] },
  { picture: 'cube.bmp', effect: 2, param: 1, page: { scale: 3, 'gif-alpha': 'matte', matte: '#3366cc' }, options: ['--scale', '3', '--gif-alpha', 'matte:3366CC'] },
  { picture: 'sprite.png', effect: 3, param: 3, page: { 'sheet-layout': 'array', padding: 2 }, options: ['--sheet-data', 'array', '--sheet-padding', '2'] },
  { picture: 'sprite.png', effect: 0, param: 8, page: { scale: 4 }, options: ['--scale', '4'] },
  // Enlarged 8 times, the PNG frames come from the encoder's own deflate stream.
  { picture: 'cube.bmp', effect: 3, param: 2, page: { scale: 8 }, options: ['--scale', '8'] },
  { picture: 'cube.bmp', effect: 0, param: 1, page: {}, options: [] },
  { picture: 'ramp.bmp', effect: 1, param: 1, page: {}, options: [] },
  { picture: 'ramp.bmp', effect: 2, param: 16, page: { scale: 2 }, options: ['--scale', '2'] },
  { picture: 'sprite.png', effect: 1, param: 4, page: {}, options: [] },
  { picture: 'cube.bmp', effect: 3, param: 1, page: { sampling: 1 }, options: ['--rate', '1'] },
];
const effectNames = ['weather-right', 'weather-left', 'antlion', 'burst'];

// Every case twice: the first and the second run of one engine.
async function byteTable(page, browser, list) {
  for (const c of list) {
    await open(page);
    const picture = path.join(pictures, c.picture);
    await choose(page, picture);
    await outputs(page, AllFormats);
    await set(page, 'effect', c.effect);
    await set(page, 'param', c.param);
    for (const [id, value] of Object.entries(c.page)) await set(page, id, value);
    const options = ['--effect', effectNames[c.effect], '--param', String(c.param), ...c.options];
    const what = `${browser}: ${c.picture} ${options.join(' ')}`;
    await run(page);
    sameFiles(await offered(page), rendered(picture, options, 1), `${what}, first run`);
    await run(page);
    sameFiles(await offered(page), rendered(picture, options, 2), `${what}, second run`);
  }
}

// An emptied or out-of-range field is named before the run, and the page
// runs once it is mended.
async function emptiedField(page, browser) {
  await open(page);
  const picture = path.join(pictures, 'ramp.bmp');
  await choose(page, picture);
  for (const [id, value, word] of [['delay', '', 'Delay (ms) is empty'], ['loop', '70000', 'Loop (0 = forever) cannot be 70000'],
    ['hold', '1.5', 'Hold last frame (ms) cannot be 1.5']]) {
    await set(page, id, value);
    await page.click('#run');
    const state = await page.evaluate((field) => ({
      message: document.getElementById('message').textContent,
      run: document.getElementById('run').disabled,
      status: document.getElementById('status').textContent,
      focused: document.activeElement.id === field,
    }), id);
    check(state.message.startsWith(word) && !state.run && !state.status.startsWith('Running') && state.focused,
      `${browser}: "${value}" in ${id} is named before the run, the page stays usable: "${state.message}"`);
    await set(page, id, { delay: 100, loop: 0, hold: 0 }[id]);
  }
  await run(page);
  sameFiles(await offered(page), rendered(picture, [], 1, 'bmp'), `${browser}: ramp.bmp once the fields are mended, run 1`);
  check(await text(page, 'message') === '', `${browser}: the message is gone once the run is made`);
}

async function chromiumOnly(page, browser) {
  // A click on a pixel picks the background as --bg X,Y does; the arrow
  // keys and Enter pick the same.
  for (const how of ['click', 'keyboard']) {
    await open(page);
    const picture = path.join(pictures, 'ramp.bmp');
    await choose(page, picture);
    const [x, y] = [20, 16];  // a pixel of the coloured square, not the bottom-right's black
    if (how === 'click') {
      const box = await (await page.$('#picture')).boundingBox();
      const zoom = box.width / 40;
      await page.mouse.click(box.x + (x + 0.5) * zoom, box.y + (y + 0.5) * zoom);
    } else {
      await page.focus('#picture');
      for (let i = 0; i < 39 - x; ++i) await page.keyboard.press('ArrowLeft');
      for (let i = 0; i < 31 - y; ++i) await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
    }
    await page.waitForFunction((t) => document.getElementById('background').textContent.includes(t), {}, `pixel ${x}, ${y}`);
    const shown = await text(page, 'background');
    check(!shown.startsWith('#000000'), `a ${how} picks pixel ${x},${y}: "${shown}"`);
    await set(page, 'effect', 3);
    await run(page);
    sameFiles(await offered(page), rendered(picture, ['--effect', 'burst', '--bg', `${x},${y}`], 1, 'bmp'),
      `ramp.bmp after a ${how}, as --bg ${x},${y}`);
    const command = await text(page, 'command');
    sameFiles(await offered(page), commanded(command, picture), `the command the page shows: ${command}`);
  }

  // Bad files get their message and the page goes on with the next one.
  {
    await open(page);
    await choose(page, path.join(pictures, 'wide.bmp'));
    const wide = await page.evaluate(() => ({
      red: document.getElementById('width').classList.contains('over-limit'),
      heightRed: document.getElementById('height').classList.contains('over-limit'),
      run: document.getElementById('run').disabled,
    }));
    check(wide.red && !wide.heightRed && wide.run, 'a 200 x 20 picture shows its width in red and Run disabled');
    for (const [bad, says] of [['notes.bmp', 'not a BMP or PNG picture'], ['notes.png', 'not a BMP or PNG picture'],
      ['cut.png', ''], ['huge.bmp', '3000x4']]) {
      await choose(page, path.join(pictures, bad));
      const message = await text(page, 'message');
      check(message.startsWith(bad) && message.includes(says), `${bad} is refused: "${message}"`);
    }
  }

  // A run that makes no frame says why, and the page goes on.
  {
    await choose(page, path.join(pictures, 'one.bmp'));
    await set(page, 'sampling', 1);
    await run(page);
    const state = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      play: document.getElementById('play').disabled,
      run: document.getElementById('run').disabled,
    }));
    check(/no frames: every particle was gone after \d+ steps?/.test(state.status) && state.play && !state.run,
      `a run of no frames says why: "${state.status}"`);
    await set(page, 'sampling', 4);
  }

  // The frames are paced as the window paces them: frame n never before the
  // first one's time plus n x 100 ms, in order, none left out, the picture
  // again at the end. Play shows the same frames again and changes no file;
  // the scrubber shows any frame.
  {
    await open(page);
    const picture = path.join(pictures, 'sprite.png');
    await page.evaluate(() => { window.shown = []; });
    await choose(page, picture);
    await outputs(page, 'gif,png');
    await run(page);
    const frames = Number(/(\d+) frames/.exec(await text(page, 'run-number'))[1]);
    const paced = async (what) => {
      const shown = await page.evaluate(() => window.shown.filter((s) => s.canvas === 'preview'));
      const labels = shown.map((s) => s.frame);
      const want = [...Array(frames).keys()].map((i) => String(i + 1)).concat('picture');
      const early = shown.filter((s, i) => s.time < shown[0].time + i * 100 - 1);
      check(labels.join() === want.join() && early.length === 0,
        `${what}: ${shown.length} pictures in order, none before its time${early.length ? `; early: ${early.map((s) => s.frame)}` : ''}`);
    };
    await paced('the run');
    const files = await offered(page);
    sameFiles(files, rendered(picture, [], 1, 'gif,png'), 'sprite.png -f gif,png');
    await page.evaluate(() => { window.shown = []; });
    await page.click('#play');
    await page.waitForFunction((n) => window.shown.filter((s) => s.canvas === 'preview').length === n + 1, { timeout: 60000 }, frames);
    await paced('Play');
    sameFiles(await offered(page), files, 'Play changes no file');
    check((await text(page, 'run-number')).startsWith('Run 1 '), 'Play makes no run');
    await set(page, 'scrub', 3);
    check(await page.$eval('#preview', (c) => c.dataset.frame) === '3' && (await text(page, 'frame-number')).startsWith('3 of'),
      'the scrubber shows frame 3');

    // Start over: a fresh engine, whose next run is run 1 again.
    await run(page);
    check((await text(page, 'command')).endsWith('--run 2 -f png,gif'), `a second run's command: ${await text(page, 'command')}`);
    await changes(page, 'startOvers', () => page.click('#start-over'));
    await run(page);
    sameFiles(await offered(page), rendered(picture, [], 1, 'gif,png'), 'after Start over the run is run 1 again');
    check((await text(page, 'command')) === 'ponyaran-render sprite.png -e weather-right -p 1 -f png,gif',
      `after Start over the command has no --run: ${await text(page, 'command')}`);
  }

  // A long run at x8 of the 192 x 192 picture: made frame by frame in the
  // worker while the page's own timer goes on ticking; the sheet that does
  // not fit is named with the scale at which it does, the GIF is offered.
  {
    await open(page);
    const picture = path.join(pictures, 'big.bmp');
    await choose(page, picture);
    await outputs(page, 'gif,sheet');
    await set(page, 'scale', 8);
    await page.evaluate(() => {
      window.ticks = [];
      window.ticker = setInterval(() => window.ticks.push(performance.now()), 10);
    });
    // A picture chosen during the run is loaded when it ends.
    const loads = await counter(page, 'loads');
    await changes(page, 'runs', async () => {
      await page.click('#run');
      await (await page.$('#file')).uploadFile(path.join(pictures, 'sprite.png'));
      await page.waitForFunction(() => document.getElementById('message').textContent !== '');
      const said = await text(page, 'message');
      check(said === 'sprite.png will load when this run ends.', `a picture chosen during a run waits: "${said}"`);
    });
    await page.waitForFunction((n) => document.body.dataset.loads !== n, {}, loads);
    check(await text(page, 'width') === '64', 'the picture chosen during the run is loaded when it ends');
    const ticks = await page.evaluate(() => { clearInterval(window.ticker); return window.ticks; });
    const gaps = ticks.slice(1).map((t, i) => t - ticks[i]);
    const ms = ticks.at(-1) - ticks[0];
    console.log(`     the page's 10 ms timer over the ${(ms / 1000).toFixed(1)} s run: ${ticks.length} ticks, longest gap ${Math.max(...gaps).toFixed(0)} ms`);
    check(ticks.length > ms / 100, `the page's timer ticks during the run (${ticks.length} ticks in ${ms.toFixed(0)} ms)`);
    const failed = await page.$$eval('#failed li', (items) => items.map((i) => i.textContent));
    check(failed.length === 1 && /sprite sheet .* does not fit at ×8.*it fits at ×6 or smaller/.test(failed[0]) &&
      !/\/outputs|--/.test(failed[0]), `the sheet is named: "${failed[0]}"`);
    sameFiles(await offered(page), rendered(picture, ['--scale', '8'], 1, 'gif'), 'big.bmp at x8: the GIF all the same');

    // Cancelled between frames, seconds before the run would end: no file
    // of it is offered, and the page runs on.
    await choose(page, picture);
    await outputs(page, 'png,gif');
    const before = await page.$$eval('#downloads a', (as) => as.map((a) => a.href).join());
    await page.click('#run');
    await page.waitForFunction(() => /^Running run \d+… [1-9]\d* frames/.test(document.getElementById('status').textContent));
    await changes(page, 'cancels', () => page.click('#cancel'));
    const after = await page.evaluate(() => ({
      links: [...document.querySelectorAll('#downloads a')].map((a) => a.href).join(),
      run: document.getElementById('run').disabled,
      status: document.getElementById('status').textContent,
    }));
    check(after.links === before && !after.run && after.status.startsWith('Cancelled'),
      `a cancelled run offers none of its files: "${after.status}"`);
    await changes(page, 'startOvers', () => page.click('#start-over'));
    await set(page, 'scale', 1);
    await outputs(page, 'gif');
    await run(page);
    sameFiles(await offered(page), rendered(picture, [], 1, 'gif'), 'after a cancel and Start over, run 1');
  }

  // Download all: one zip of every file the run made, each as the renderer writes it.
  {
    await open(page);
    const picture = path.join(pictures, 'cube.bmp');
    await choose(page, picture);
    await outputs(page, AllFormats);
    await run(page);
    const all = unzipped(await fetched(page, await page.$eval('#download-all', (a) => a.href)));
    sameFiles(all, rendered(picture, [], 1), 'Download all holds every file of the run');
    const said = await page.$eval('#download-all', (a) => a.parentElement.textContent);
    check(/^Download all \(cube\.zip\) — every file of run 1 in one zip, \d+ bytes$/.test(said), `Download all says what it holds: "${said}"`);
  }

  // Several pictures at once: each run with an engine of its own into one
  // zip, as one renderer call writes them into one folder; the picture whose
  // files would take an earlier one's names is named, the others are made.
  {
    await open(page);
    await outputs(page, 'gif,png');
    const names = ['ramp.bmp', 'cube.bmp', 'ramp.png'];
    // A picture chosen during the batch is loaded when it ends.
    const loads = await counter(page, 'loads');
    await changes(page, 'batches', async () => {
      await (await page.$('#file')).uploadFile(...names.map((n) => path.join(pictures, n)));
      await (await page.$('#file')).uploadFile(path.join(pictures, 'sprite.png'));
      const said = await text(page, 'message');
      check(said === 'sprite.png will load when this run ends.', `a picture chosen during a batch waits: "${said}"`);
    });
    await page.waitForFunction((n) => document.body.dataset.loads !== n, {}, loads);
    check(await text(page, 'width') === '64', 'the picture chosen during the batch is loaded when it ends');
    const out = fs.mkdtempSync(path.join(workDir, 'batch-'));
    let status = 0;
    try {
      execFileSync(render, ['--quiet', '-f', 'gif,png', '-o', `${out}/`, ...names.map((n) => path.join(pictures, n))], { stdio: 'ignore' });
    } catch (error) {
      status = error.status;
    }
    const zip = unzipped(await fetched(page, await page.$eval('#download-all', (a) => a.href)));
    sameFiles(zip, readFolder(out), `three pictures at once as the renderer's one call (exit ${status})`);
    const said = await page.$eval('#download-all', (a) => a.parentElement.textContent);
    check(said.includes('every file of the 3 pictures in one zip'), `the batch's zip says what it holds: "${said}"`);
    const failed = await page.$$eval('#failed li', (items) => items.map((i) => i.textContent));
    check(failed.length === 1 && failed[0].startsWith('ramp.png: the output ramp') &&
      failed[0].includes('is also an output of ramp.bmp, an earlier picture of this call'), `the clash is named: "${failed[0]}"`);
  }

  // The ways out of a batch: pictures none of which may run are named and
  // the page stays usable; a Cancel pressed while pictures load ends the
  // batch.
  {
    await open(page);
    const batchOf = (names, then = async () => {}) => changes(page, 'batches', async () => {
      await (await page.$('#file')).uploadFile(...names.map((n) => path.join(pictures, n)));
      await then();
    });
    const state = () => page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      idle: document.getElementById('cancel').hidden && !document.getElementById('start-over').disabled,
      failed: [...document.querySelectorAll('#failed li')].map((i) => i.textContent),
      all: document.getElementById('download-all') !== null,
    }));
    await batchOf(['wide.bmp', 'notes.png']);
    const none = await state();
    check(none.idle && none.failed.length === 2 && none.failed[0].startsWith('wide.bmp: may not run') &&
      none.failed[1].startsWith('notes.png') && !none.status.startsWith('Picture'),
    `a batch of which no picture may run ends usable: "${none.status}"; ${none.failed.join(' | ')}`);

    await outputs(page, 'gif,png');
    await batchOf(['wide.bmp', 'huge.bmp', 'notes.bmp', 'ramp.bmp'], async () => {
      await page.waitForSelector('#cancel', { visible: true });
      await page.click('#cancel');
    });
    const cancelled = await state();
    check(cancelled.idle && cancelled.status.startsWith('Cancelled') && !cancelled.all,
      `a Cancel pressed while the pictures load ends the batch: "${cancelled.status}"`);
  }

  // A bad file of the loaded picture's name loses nothing: Start over
  // reloads the picture shown.
  {
    await open(page);
    const picture = path.join(pictures, 'ramp.bmp');
    await choose(page, picture);
    await choose(page, path.join(pictures, 'bad', 'ramp.bmp'));
    const said = await text(page, 'message');
    check(said.startsWith('ramp.bmp: not a BMP'), `a bad ramp.bmp over the loaded one is refused: "${said}"`);
    await changes(page, 'startOvers', () => page.click('#start-over'));
    await outputs(page, 'gif');
    await run(page);
    sameFiles(await offered(page), rendered(picture, [], 1, 'gif'), 'then Start over and Run: run 1 of the picture shown');
  }

  // Every control is reached with Tab and has a label.
  {
    const ids = ['file', 'picture', 'effect', 'param', 'sampling', 'order', 'output-bmp', 'output-gif', 'scale',
      'gif-alpha', 'delay', 'hold', 'loop', 'run', 'start-over'];
    await page.evaluate(() => document.activeElement?.blur());
    const reached = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement?.id || ''));
    }
    const missing = ids.filter((id) => !reached.includes(id));
    check(missing.length === 0, `Tab reaches every control${missing.length ? `; not: ${missing.join(' ')}` : ''}`);
    const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select')]
      .filter((e) => e.labels.length === 0).map((e) => e.id));
    check(unlabelled.length === 0, `every control has a label${unlabelled.length ? `; not: ${unlabelled.join(' ')}` : ''}`);
    const names = await page.$$eval('#effect option', (os) => os.map((o) => o.textContent));
    check(names.includes('Antlion pit') && await page.$eval('#effect-ja', (e) => e.lang === 'ja' && e.textContent !== ''),
      `effects in English with the Japanese beside: ${names.join(', ')}`);
  }

  // No sideways scrolling on a 360 px wide screen.
  {
    await page.setViewport({ width: 360, height: 740 });
    await open(page);
    await choose(page, path.join(pictures, 'sprite.png'));
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    check(width <= 360, `360 px wide: the page is ${width} px wide`);
  }

  if (screenshot) {
    await page.setViewport({ width: 1100, height: 820 });
    await open(page);
    await choose(page, path.join(pictures, 'sprite.png'));
    await outputs(page, 'gif,webp');
    await set(page, 'effect', 2);
    await set(page, 'scale', 2);
    await run(page);
    await page.screenshot({ path: screenshot, fullPage: true });
  }

  // Opened as a file, the page says that it must be served.
  {
    await page.goto(`file://${path.resolve(webDir)}/index.html`);
    const said = await page.$eval('#served', (e) => !e.hidden && e.textContent.includes('./run --web'));
    check(said, 'opened as file://, the page says it must be served');
  }

  // Installable: Chromium finds nothing missing.
  {
    await open(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0,
      `installable${installabilityErrors.length ? `; errors: ${installabilityErrors.map((e) => e.errorId).join(' ')}` : ''}`);
  }

  // Offline: a page once visited opens and runs with its server gone.
  {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === 'true' && navigator.serviceWorker.controller);
    served.server.kill();
    await new Promise((resolve) => served.server.once('exit', resolve));
    await open(page);
    const picture = path.join(pictures, 'ramp.bmp');
    await choose(page, picture);
    await outputs(page, 'gif');
    await run(page);
    sameFiles(await offered(page), rendered(picture, [], 1, 'gif'), 'with the server gone, the page still runs');
  }
}

// Records what each canvas shows, and when.
async function record(page) {
  const watch = () => {
    window.shown = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      window.shown.push({ canvas: this.canvas.id, frame: this.canvas.dataset.frame, time: performance.now() });
      return put.apply(this, args);
    };
  };
  await page.evaluateOnNewDocument(watch);
}

async function inBrowser(name, options, work) {
  const browser = await puppeteer.launch(options);
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => check(false, `${name}: page error: ${error.message}`));
    await record(page);
    await work(page);
  } finally {
    await browser.close();
  }
}

try {
  if (firefox && fs.existsSync(firefox)) {
    console.log('== Firefox ESR');
    await inBrowser('firefox', { browser: 'firefox', executablePath: firefox, headless: true }, async (page) => {
      await byteTable(page, 'firefox', cases.slice(0, 4));
      await emptiedField(page, 'firefox');
    });
  } else console.log('== Firefox ESR is not installed: its checks are left out');
  console.log('== Chromium');
  await inBrowser('chromium', { executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] }, async (page) => {
    await byteTable(page, 'chromium', cases);
    await emptiedField(page, 'chromium');
    await chromiumOnly(page, 'chromium');
  });
} finally {
  served.server.kill();
}
console.log(failures ? `${failures} checks failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
