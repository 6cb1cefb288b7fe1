// The page: shows what the module answers and forwards what the user does.
// Every number, rule, range and byte comes from the module (ponyaran.js and
// its wasm, the same C++ rooms as the window and ponyaran-render), which
// runs in a worker (worker.js) so that this thread only shows and forwards;
// this file moves bytes in and out and paces the frames it was handed.
const $ = (id) => document.getElementById(id);

// ---- The worker and its calls -------------------------------------------

let worker = null;
let nextId = 0;
const pending = new Map();  // call id -> { resolve, reject }
let frameHandler = null;     // takes the frames a run posts

function startWorker() {
  return new Promise((resolve, reject) => {
    worker = new Worker(new URL('worker.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => {
      if (data.ready) resolve();
      else if (data.frame || data.progress) frameHandler?.(data);
      else {
        const call = pending.get(data.id);
        pending.delete(data.id);
        call?.resolve(data);
        if (data.broken) afresh(data.answer.error);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      const error = new Error(event.message || 'the page\'s engine could not start');
      for (const call of pending.values()) call.reject(error);
      pending.clear();
      reject(error);
    };
  });
}

function ask(call, args = {}, transfer = []) {
  return new Promise((resolve, reject) => {
    const id = ++nextId;
    pending.set(id, { resolve, reject });
    worker.postMessage({ id, call, ...args }, transfer);
  });
}

function showMessage(text) { $('message').textContent = text; }

// A worker whose module failed is not trusted again: a fresh one takes its
// place, with a fresh engine and no picture.
async function afresh(error) {
  worker.terminate();
  await startWorker();
  picture = null;
  analysis = null;
  cursor = null;
  updateControls();
  showMessage(`${error} The engine starts afresh (the next run is run 1): choose the picture again.`);
}

try {
  await startWorker();
} catch (error) {
  showMessage(`The page could not start its engine: ${error.message}`);
  throw error;
}
const table = (await ask('table')).answer;
const FrameMs = table.framePaceMs;  // the window's frame timer

// ---- The controls, filled from the module's table -----------------------

function option(select, value, text) {
  const o = document.createElement('option');
  o.value = String(value);
  o.textContent = text;
  select.append(o);
}
table.effects.forEach((e, i) => option($('effect'), i, e.english));
for (let s = table.scale.min; s <= table.scale.max; ++s) option($('scale'), s, `×${s}`);
table.gifAlpha.forEach((word) => option($('gif-alpha'), word, word));
table.sheetLayout.forEach((word) => option($('sheet-layout'), word, word));
for (const o of table.outputs) {
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.id = `output-${o.word}`;
  box.dataset.word = o.word;
  box.checked = o.start;
  const label = document.createElement('label');
  label.htmlFor = box.id;
  label.textContent = o.caption;
  label.title = o.help.replaceAll('\n', ' ');
  const item = document.createElement('span');
  item.className = 'choice';
  item.append(box, ' ', label);
  $('outputs').append(item);
}
function range(input, limits) {
  input.min = limits.min;
  input.max = limits.max;
  input.value = limits.start;
}
range($('sampling'), table.sampling);
range($('delay'), table.delay);
range($('hold'), table.hold);
range($('loop'), table.loop);
range($('padding'), table.padding);
$('effect').value = String(table.effect);
$('scale').value = String(table.scale.start);
$('gif-alpha').value = table.gifAlphaStart;
$('matte').value = table.matteStart.toLowerCase();
$('sheet-layout').value = table.sheetLayoutStart;
$('extrude').checked = table.extrudeStart;

// The parameter slider follows the chosen effect's range and name.
function effectChanged(param) {
  const e = table.effects[Number($('effect').value)];
  $('effect-ja').textContent = e.caption;
  $('param-label').textContent = e.meaning[0].toUpperCase() + e.meaning.slice(1);
  $('param-ja').textContent = e.paramName.trim();
  $('param').min = e.paramMin;
  $('param').max = e.paramMax;
  $('param').value = Math.min(Math.max(param, e.paramMin), e.paramMax);
  $('param-value').textContent = $('param').value;
}
effectChanged(table.param);
$('effect').addEventListener('change', () => effectChanged(Number($('param').value)));
$('param').addEventListener('input', () => { $('param-value').textContent = $('param').value; });
$('sampling').addEventListener('input', () => { $('sampling-value').textContent = $('sampling').value; });
$('sampling-value').textContent = $('sampling').value;
function alphaChanged() { $('matte').disabled = $('gif-alpha').value !== 'matte'; }
$('gif-alpha').addEventListener('change', alphaChanged);
alphaChanged();
function outputsChanged() { $('sheet-options').disabled = !$('output-sheet').checked; }
$('output-sheet').addEventListener('change', outputsChanged);
outputsChanged();

// ---- The picture ---------------------------------------------------------

let picture = null;    // the loaded picture's name
let analysis = null;   // what the module last said of it
let zoom = 1;          // the picture's canvas: screen pixels per picture pixel
let running = false;
let queued = null;     // a file chosen during a run, loaded when it ends
let cancelAsked = false; // Cancel pressed during the pictures of a batch
let cursor = null;     // the keyboard's pixel on the picture

// The picture, enlarged by a whole factor so that its pixels stay square.
function drawPicture(image) {
  const canvas = $('picture');
  canvas.width = image.width;
  canvas.height = image.height;
  const room = Math.min(384, canvas.parentElement.clientWidth || 384);
  zoom = Math.max(1, Math.min(16, Math.floor(room / Math.max(image.width, image.height))));
  canvas.style.width = `${image.width * zoom}px`;
  canvas.style.height = `${image.height * zoom}px`;
  canvas.getContext('2d').putImageData(image, 0, 0);
}

function updateControls() {
  const may = Boolean(analysis?.runEnabled);
  $('run').disabled = running || !may;
  $('cancel').hidden = !running;
  $('start-over').disabled = running;
  $('play').disabled = running || !lastRun?.frames.length;
  $('scrub').disabled = running || !lastRun?.frames.length;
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
  updateControls();
  if (!a.runEnabled) $('status').textContent = `May not run: ${a.reason}`;
}

function countLoad() {
  document.body.dataset.loads = String(Number(document.body.dataset.loads || 0) + 1);
}

async function load(file) {
  if (running) {
    queued = file;
    showMessage(`${file.name} will load when this run ends.`);
    return;
  }
  stopPlayback();
  if (file.size > table.maxFileBytes) {
    showMessage(`${file.name}: the file is larger than the ${table.maxFileBytes / 1048576} MiB the page reads`);
    countLoad();
    return;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  const reply = await ask('load', { name: file.name, bytes }, [bytes.buffer]);
  countLoad();
  if (reply.answer.error) {
    showMessage(reply.answer.error);
    return;
  }
  picture = file.name;
  showMessage('');
  $('status').textContent = '';
  drawPicture(reply.image);
  cursor = null;
  analysis = reply.answer;
  showAnalysis();
}

function chosen(files) {
  if (files.length > 1) batch(files);
  else if (files.length === 1) load(files[0]);
}
$('file').addEventListener('change', () => {
  chosen([...$('file').files]);
  $('file').value = '';
});
const drop = $('drop');
document.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
document.addEventListener('dragleave', () => drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  chosen([...event.dataTransfer.files]);
});

// A pixel picked with the mouse or the keyboard becomes the background.
async function pick(x, y) {
  if (!picture || running) return;
  const reply = await ask('pick', { x, y });
  if (reply.answer.error) return;
  analysis = reply.answer;
  showAnalysis();
}
$('picture').addEventListener('click', (event) => {
  const canvas = $('picture');
  const box = canvas.getBoundingClientRect();
  pick(Math.floor(((event.clientX - box.left) * canvas.width) / box.width),
    Math.floor(((event.clientY - box.top) * canvas.height) / box.height));
});
function showCursor() {
  const mark = $('cursor');
  mark.hidden = !cursor || document.activeElement !== $('picture');
  if (!cursor) return;
  const canvas = $('picture');
  const scale = canvas.getBoundingClientRect().width / canvas.width;
  Object.assign(mark.style, { left: `${canvas.offsetLeft + cursor.x * scale}px`, top: `${canvas.offsetTop + cursor.y * scale}px`,
    width: `${scale}px`, height: `${scale}px` });
}
$('picture').addEventListener('focus', () => {
  if (analysis && !cursor) cursor = { x: analysis.x, y: analysis.y };
  showCursor();
});
$('picture').addEventListener('blur', showCursor);
$('picture').addEventListener('keydown', (event) => {
  if (!analysis) return;
  const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  cursor ??= { x: analysis.x, y: analysis.y };
  if (moves[event.key]) {
    event.preventDefault();
    const [dx, dy] = moves[event.key];
    cursor = { x: Math.min(Math.max(cursor.x + dx, 0), analysis.width - 1),
      y: Math.min(Math.max(cursor.y + dy, 0), analysis.height - 1) };
    showCursor();
  } else if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    pick(cursor.x, cursor.y);
  }
});

// ---- The animation: paced as the window paces it, played again, scrubbed --

let lastRun = null;  // { frames, restored, scale }: the last finished run's frames, kept to play again
let playback = null; // the pacing in progress; stop() ends it

function showFrame(image, label, scale) {
  const canvas = $('preview');
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.style.width = `${image.width * scale}px`;
  canvas.dataset.frame = label;
  canvas.getContext('2d').putImageData(image, 0, 0);
}

// Shows source.frames one per FrameMs: frame n never before the first one's
// time plus n x FrameMs, in order, none left out. While the run is making
// them (source.done false) the newest is held back: the last frame a run
// hands over is its restored picture, shown at the end.
function pace(source, scale) {
  let stopped = false;
  const done = new Promise((resolve) => {
    let start = null;
    let next = 0;
    const tick = () => {
      if (stopped) return resolve(false);
      const ready = source.done ? source.frames.length : source.frames.length - 1;
      const now = performance.now();
      if (next < ready && (start === null || now >= start + next * FrameMs)) {
        if (start === null) start = now;
        const last = source.done && next === source.frames.length - 1;
        showFrame(source.frames[next], last ? 'picture' : String(next + 1), scale);
        if (!last) {
          $('scrub').value = String(next + 1);
          $('frame-number').textContent = source.done ? `${next + 1} of ${source.frames.length - 1}` : `${next + 1}`;
        }
        next += 1;
      }
      if (source.done && next >= source.frames.length) return resolve(true);
      requestAnimationFrame(tick);
    };
    tick();
  });
  return { done, stop: () => { stopped = true; } };
}

function stopPlayback() {
  playback?.stop();
  playback = null;
}

$('play').addEventListener('click', async () => {
  if (!lastRun || running) return;
  stopPlayback();
  const mine = pace({ frames: [...lastRun.frames, lastRun.restored], done: true }, lastRun.scale);
  playback = mine;
  $('play').textContent = 'Playing…';
  await mine.done;
  if (playback === mine) playback = null;
  $('play').textContent = 'Play';
});
$('scrub').addEventListener('input', () => {
  if (!lastRun) return;
  stopPlayback();
  const n = Number($('scrub').value);
  showFrame(lastRun.frames[n - 1], String(n), lastRun.scale);
  $('frame-number').textContent = `${n} of ${lastRun.frames.length}`;
});

// ---- A run ---------------------------------------------------------------

// The number fields: an empty one or one out of its range is named before
// the run starts.
const numberFields = [['delay', table.delay], ['hold', table.hold], ['loop', table.loop], ['padding', table.padding]];
function fieldProblem() {
  for (const [id, limits] of numberFields) {
    const input = $(id);
    input.removeAttribute('aria-invalid');
    const text = input.value.trim();
    const value = Number(text);
    if (text !== '' && Number.isInteger(value) && value >= limits.min && value <= limits.max) continue;
    const name = input.labels[0].textContent;
    const what = text === '' ? 'is empty' : `cannot be ${text}`;
    return { input, text: `${name} ${what}: enter a whole number from ${limits.min} to ${limits.max}.` };
  }
  return null;
}

function request() {
  return {
    effect: Number($('effect').value),
    param: Number($('param').value),
    sampling: Number($('sampling').value),
    descending: $('order').value === 'descending',
    scale: Number($('scale').value),
    gifAlpha: $('gif-alpha').value,
    matte: $('matte').value,
    delay: Number($('delay').value),
    hold: Number($('hold').value),
    loop: Number($('loop').value),
    outputs: [...$('outputs').querySelectorAll('input:checked')].map((box) => box.dataset.word),
    sheetLayout: $('sheet-layout').value,
    padding: Number($('padding').value),
    extrude: $('extrude').checked,
  };
}

// The settings of a run, or null when a field is named as wrong.
function checkedRequest() {
  const problem = fieldProblem();
  if (problem) {
    problem.input.setAttribute('aria-invalid', 'true');
    showMessage(problem.text);
    problem.input.focus();
    return null;
  }
  const settings = request();
  if (!settings.outputs.length) {
    showMessage('Choose at least one output to make.');
    return null;
  }
  showMessage('');
  return settings;
}

// The files of a run, offered for download.
let downloadUrls = [];
function link(file) {
  const url = URL.createObjectURL(new Blob([file.bytes]));
  downloadUrls.push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = file.name;
  a.dataset.kind = file.kind;
  a.textContent = file.name;
  return a;
}
function offer(answer, files) {
  downloadUrls.forEach((url) => URL.revokeObjectURL(url));
  downloadUrls = [];
  const caption = Object.fromEntries(table.outputs.map((o) => [o.word, o.caption]));
  const list = $('downloads');
  list.replaceChildren();
  for (const file of files) {
    const item = document.createElement('li');
    if (file.kind === 'all') {
      const a = link(file);
      a.id = 'download-all';
      a.textContent = `Download all (${file.name})`;
      item.append(a, ` — ${answer.allText ?? `every file of run ${answer.run}`} in one zip, ${file.bytes.length} bytes`);
      list.prepend(item);
      continue;
    }
    const what = file.members ? `${caption[file.kind]} series, ${file.members.length} frames` : caption[file.kind];
    item.append(link(file), ` — ${what}, ${file.bytes.length} bytes`);
    list.append(item);
  }
  if (!files.length) list.append(Object.assign(document.createElement('li'), { textContent: 'The run made no file.' }));
  $('failed').replaceChildren(...answer.failed.map((f) =>
    Object.assign(document.createElement('li'), { textContent: f.message })));
}

function showRunNumber(answer) {
  $('run-number').textContent = `Run ${answer.run} of this engine: ${answer.frames} frames, ${answer.steps} steps.`;
  const line = $('command-line');
  line.replaceChildren();
  if (answer.command) {
    const code = document.createElement('code');
    code.id = 'command';
    code.textContent = answer.command;
    line.append('The renderer makes the same files with ', code);
  } else {
    line.textContent = 'No single renderer command makes these files: the picture or the settings changed ' +
      'between the runs of this engine. Start over to begin again at run 1.';
  }
}

function countRun() {
  document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
}

$('form').addEventListener('submit', async (event) => {
  event.preventDefault();
  if (!analysis || !analysis.runEnabled || running) return;
  const settings = checkedRequest();
  if (!settings) return;
  stopPlayback();
  running = true;
  updateControls();
  $('status').textContent = 'Running…';
  $('progress').hidden = false;
  $('progress').removeAttribute('value');
  const started = performance.now();
  const source = { frames: [], done: false };
  frameHandler = (data) => {
    if (data.frame) source.frames.push(data.frame);
    else {
      const p = data.progress;
      $('status').textContent = `Running run ${p.run}… ${p.frames} frames, ${p.steps} steps so far`;
      $('progress').max = 256;
      $('progress').value = p.steps;
    }
  };
  const shown = pace(source, settings.scale);
  playback = shown;
  let reply = null;
  try {
    reply = await ask('run', { request: settings });
  } catch (error) {
    showMessage(`The run failed: ${error.message}`);
  } finally {
    frameHandler = null;
    source.done = true;
  }
  const answer = reply?.answer;
  if (answer?.cancelled) {
    shown.stop();
    $('status').textContent = 'Cancelled: its files are not offered. The engine goes on from where the run ' +
      'stopped, which no single renderer command repeats; Start over begins again at run 1.';
    $('command-line').textContent = '';
    document.body.dataset.cancels = String(Number(document.body.dataset.cancels || 0) + 1);
  } else if (answer && !answer.error) {
    offer(answer, reply.files);
    showRunNumber(answer);
    // The time that making the frames and every file took, for the benchmark.
    document.body.dataset.runMs = String(performance.now() - started);
    document.body.dataset.memoryBytes = String(answer.memoryBytes);
    $('status').textContent = answer.noFrames || (answer.failed.length
      ? `${answer.frames} frames; ${answer.failed.length === 1 ? 'one output' : 'some outputs'} could not be made`
      : `${answer.frames} frames made`);
    lastRun = answer.frames > 0
      ? { frames: source.frames.slice(0, -1), restored: source.frames.at(-1), scale: settings.scale } : null;
    $('scrub').max = String(lastRun?.frames.length || 1);
  } else if (answer?.error) {
    showMessage(answer.error);
    $('status').textContent = '';
  }
  $('progress').hidden = true;
  running = false;
  updateControls();
  if (answer && !answer.cancelled) await shown.done;
  if (playback === shown) playback = null;
  countRun();
  await loadQueued();
});

// The file chosen during a run or a batch, once it ends.
async function loadQueued() {
  if (!queued) return;
  const file = queued;
  queued = null;
  await load(file);
}

$('cancel').addEventListener('click', () => {
  if (!running) return;
  $('status').textContent = 'Cancelling…';
  cancelAsked = true;
  ask('cancel');
});

$('start-over').addEventListener('click', async () => {
  if (running) return;
  stopPlayback();
  const reply = await ask('startOver');
  if (reply.answer.error) {
    // The picture could not be read again: the fresh engine has none.
    picture = null;
    analysis = null;
    cursor = null;
    updateControls();
    showMessage(reply.answer.error);
  } else if (picture) {
    analysis = reply.answer;
    showAnalysis();
  }
  $('run-number').textContent = 'A fresh engine: the next run is run 1.';
  $('command-line').textContent = '';
  $('status').textContent = '';
  document.body.dataset.startOvers = String(Number(document.body.dataset.startOvers || 0) + 1);
});

// Several pictures at once: each loaded into an engine of its own and run
// with the same settings, every file into one zip named as the renderer
// names them in one folder; a picture that cannot run is named and the
// others go on.
async function batch(files) {
  if (running) {
    showMessage('A run is in progress: choose the pictures again once it ends.');
    return;
  }
  const settings = checkedRequest();
  if (!settings) return;
  stopPlayback();
  running = true;
  cancelAsked = false;
  updateControls();
  const failed = [];
  let cancelled = false;
  let reply = null;
  try {
    await ask('batchBegin');
    for (const [i, file] of files.entries()) {
      if (cancelAsked) {
        cancelled = true;
        break;
      }
      $('status').textContent = `Picture ${i + 1} of ${files.length}: ${file.name}…`;
      await ask('startOver');
      const bytes = new Uint8Array(await file.arrayBuffer());
      const loaded = (await ask('load', { name: file.name, bytes }, [bytes.buffer]));
      if (loaded.answer.error || !loaded.answer.runEnabled) {
        failed.push(loaded.answer.error || `${file.name}: may not run: ${loaded.answer.reason}`);
        continue;
      }
      picture = file.name;
      drawPicture(loaded.image);
      analysis = loaded.answer;
      frameHandler = (data) => {
        if (data.progress) $('status').textContent =
          `Picture ${i + 1} of ${files.length}: ${file.name}, ${data.progress.frames} frames, ${data.progress.steps} steps so far`;
      };
      const { answer } = await ask('run', { request: settings, batch: true });
      frameHandler = null;
      if (answer.cancelled) {
        cancelled = true;
        break;
      }
      if (answer.error) failed.push(answer.error);
      else failed.push(...answer.failed.map((f) => `${file.name}: ${f.message}`));
    }
    reply = await ask('batchEnd', { keep: !cancelled });
    if (reply.answer.error) failed.push(reply.answer.error);
  } catch (error) {
    failed.push(`The pictures' run failed: ${error.message}`);
  } finally {
    // Every way out leaves the page usable, with what was made offered.
    frameHandler = null;
    running = false;
    if (analysis) showAnalysis();
    if (cancelled) {
      $('status').textContent = 'Cancelled: none of the pictures\' files are offered.';
    } else {
      offer({ allText: `every file of the ${files.length} pictures`, failed: failed.map((message) => ({ message })) },
        reply?.files ?? []);
      const members = reply?.answer.members?.length ?? 0;
      $('status').textContent = members
        ? `${files.length} pictures run, ${members} files in one zip`
        : `None of the ${files.length} pictures made a file`;
      $('run-number').textContent = `Several pictures, each with an engine of its own: run 1 of each.`;
      $('command-line').textContent = '';
    }
    lastRun = null;
    updateControls();
    document.body.dataset.batches = String(Number(document.body.dataset.batches || 0) + 1);
  }
  await loadQueued();
}

// ---- Installed and offline: the service worker keeps the page's files ----

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

updateControls();
document.body.dataset.ready = 'true';
