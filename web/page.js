// The page: shows what the module answers and forwards what the user does.
// Every number, rule, range and byte comes from the module (ponyaran.js and
// its wasm, the same C++ rooms as the window and ponyaran-render); this file
// only moves bytes in and out and paces the frames it was handed.
import createPonyaran from './ponyaran.js';

const $ = (id) => document.getElementById(id);
const FrameMs = 100;  // the window's frame timer

let frames = [];  // the frames handed over by the module since the last clear
const module = await createPonyaran({ onFrame: (image) => frames.push(image) });
const call = (name, ...args) =>
  JSON.parse(module.ccall(name, 'string', args.map((a) => (typeof a === 'number' ? 'number' : 'string')), args));

const table = call('PonyaranTable');
// A picture is kept under its own name in the current folder, so that every
// message names it as the user knows it.
module.FS.mkdir('/pictures');
module.FS.mkdir('/outputs');
module.FS.chdir('/pictures');

let picturePath = null;  // the loaded picture's name in the module's file system
let analysis = null;     // what the module last said of it
let playing = false;
let downloadUrls = [];

function showMessage(text) { $('message').textContent = text; }

// The controls, filled from the module's table.
function option(select, value, text) {
  const o = document.createElement('option');
  o.value = String(value);
  o.textContent = text;
  select.append(o);
}
table.effects.forEach((e, i) => option($('effect'), i, e.caption));
for (let s = table.scale.min; s <= table.scale.max; ++s) option($('scale'), s, `×${s}`);
table.gifAlpha.forEach((word) => option($('gif-alpha'), word, word));
function range(input, limits, start) {
  input.min = limits.min;
  input.max = limits.max;
  input.value = start;
}
range($('sampling'), table.sampling, table.sampling.start);
range($('delay'), table.delay, table.delay.start);
range($('hold'), table.hold, table.hold.start);
range($('loop'), table.loop, table.loop.start);
$('effect').value = String(table.effect);
$('scale').value = String(table.scale.start);
$('gif-alpha').value = table.gifAlphaStart;

// The parameter slider follows the chosen effect's range and name.
function effectChanged(param) {
  const e = table.effects[Number($('effect').value)];
  $('param-label').textContent = e.paramName.trim();
  $('param').min = e.paramMin;
  $('param').max = e.paramMax;
  $('param').value = Math.min(Math.max(param, e.paramMin), e.paramMax);
  $('param').title = e.meaning;
  $('param-value').textContent = $('param').value;
}
effectChanged(table.param);
$('effect').addEventListener('change', () => effectChanged(Number($('param').value)));
$('param').addEventListener('input', () => { $('param-value').textContent = $('param').value; });
$('sampling').addEventListener('input', () => { $('sampling-value').textContent = $('sampling').value; });
$('sampling-value').textContent = $('sampling').value;

// The picture, enlarged by a whole factor so that its pixels stay square.
function draw(image) {
  const canvas = $('picture');
  if (canvas.width !== image.width || canvas.height !== image.height) {
    canvas.width = image.width;
    canvas.height = image.height;
    const zoom = Math.max(1, Math.min(16, Math.floor(384 / Math.max(image.width, image.height))));
    canvas.style.width = `${image.width * zoom}px`;
    canvas.style.height = `${image.height * zoom}px`;
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
}

function showAnalysis() {
  const a = analysis;
  const figure = (id, text, over) => {
    $(id).textContent = text;
    $(id).classList.toggle('over-limit', over);
  };
  figure('width', String(a.width), a.widthTooLarge);
  figure('height', String(a.height), a.heightTooLarge);
  figure('count', String(a.count), a.countOutOfRange);
  $('background').textContent = `${a.background} (pixel ${a.x}, ${a.y})`;
  $('swatch').style.background = a.background;
  $('run').disabled = playing || !a.runEnabled;
  $('status').textContent = a.runEnabled ? '' : `May not run: ${a.reason}`;
}

async function load(file) {
  if (playing) return;
  if (file.size > table.maxFileBytes) {
    showMessage(`${file.name}: the file is larger than the ${table.maxFileBytes / 1048576} MiB the page reads`);
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const path = file.name.replaceAll('/', '_');
  module.FS.writeFile(path, bytes);
  frames = [];
  const answer = call('PonyaranLoad', path);
  document.body.dataset.loads = String(Number(document.body.dataset.loads || 0) + 1);
  if (answer.error) {
    if (path !== picturePath) module.FS.unlink(path);
    showMessage(answer.error);
    return;
  }
  if (picturePath && picturePath !== path) module.FS.unlink(picturePath);
  picturePath = path;
  showMessage('');
  draw(frames.pop());
  frames = [];
  analysis = answer;
  showAnalysis();
}

$('file').addEventListener('change', () => {
  const file = $('file').files[0];
  if (file) load(file);
  $('file').value = '';
});
const drop = $('drop');
document.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const file = event.dataTransfer.files[0];
  if (file) load(file);
});

// A click on the picture makes that pixel's colour the background.
$('picture').addEventListener('click', (event) => {
  if (!picturePath || playing) return;
  const canvas = $('picture');
  const box = canvas.getBoundingClientRect();
  const x = Math.floor(((event.clientX - box.left) * canvas.width) / box.width);
  const y = Math.floor(((event.clientY - box.top) * canvas.height) / box.height);
  const answer = call('PonyaranPick', x, y);
  if (answer.error) return;
  analysis = answer;
  showAnalysis();
});

// The files of a run, offered for download; the module's copies are removed.
function offer(files) {
  downloadUrls.forEach((url) => URL.revokeObjectURL(url));
  downloadUrls = [];
  const list = $('downloads');
  list.replaceChildren();
  const caption = Object.fromEntries(table.outputs.map((o) => [o.word, o.caption]));
  for (const file of files) {
    const bytes = module.FS.readFile(file.path);
    const name = file.path.slice(file.path.lastIndexOf('/') + 1);
    const url = URL.createObjectURL(new Blob([bytes]));
    downloadUrls.push(url);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.dataset.kind = file.kind;
    a.textContent = name;
    const item = document.createElement('li');
    const what = file.members ? `${caption[file.kind]} series, ${file.members.length} frames` : caption[file.kind];
    item.append(a, ` — ${what}, ${bytes.length} bytes`);
    list.append(item);
  }
  for (const name of module.FS.readdir('/outputs')) {
    if (name !== '.' && name !== '..') module.FS.unlink(`/outputs/${name}`);
  }
}

// Shows the frames one per FrameMs, as the window's timer does.
function play(shown) {
  return new Promise((resolve) => {
    const start = performance.now();
    let next = 0;
    const tick = () => {
      const due = Math.floor((performance.now() - start) / FrameMs);
      if (due >= next) {
        draw(shown[next]);
        next += 1;
      }
      if (next < shown.length) requestAnimationFrame(tick);
      else resolve();
    };
    tick();
  });
}

$('form').addEventListener('submit', async (event) => {
  event.preventDefault();
  if (!analysis || !analysis.runEnabled || playing) return;
  playing = true;
  $('run').disabled = true;
  $('status').textContent = 'Running…';
  frames = [];
  const started = performance.now();
  const answer = call('PonyaranRun', JSON.stringify({
    effect: Number($('effect').value),
    param: Number($('param').value),
    sampling: Number($('sampling').value),
    descending: $('order').value === 'descending',
    scale: Number($('scale').value),
    gifAlpha: $('gif-alpha').value,
    delay: Number($('delay').value),
    hold: Number($('hold').value),
    loop: Number($('loop').value),
  }));
  const shown = frames;
  frames = [];
  if (answer.error) {
    showMessage(answer.error);
  } else {
    showMessage('');
    offer(answer.files);
    // The time that making the frames and every file took, for the benchmark.
    document.body.dataset.runMs = String(performance.now() - started);
    document.body.dataset.memoryBytes = String(module.HEAPU8.length);
    $('status').textContent = `Playing ${answer.frames} frames…`;
  }
  // The last frame handed over is the restored picture.
  await play(shown);
  playing = false;
  showAnalysis();
  if (!answer.error) $('status').textContent = `${answer.frames} frames, ${answer.steps} steps`;
  document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
});

document.body.dataset.ready = 'true';
