// The page's worker: instantiates the module (the same wasm as the page
// would) and answers the page's calls, so that a run never holds up the
// page. A run is made one frame per call; each frame is posted as the module
// hands it over, and a run's files are read out of the module's file system,
// posted and removed.
import createPonyaran from './ponyaran.js';

let onFrame = () => {};
let module = null;
// Calls that come while the module is made wait for it, in order.
// A picture is kept under its own name in the current folder, so that every
// message names it as the user knows it.
const made = createPonyaran({ onFrame: (image) => onFrame(image) }).then((m) => {
  module = m;
  module.FS.mkdir('/pictures');
  module.FS.mkdir('/outputs');
  module.FS.mkdir('/kept');
  module.FS.chdir('/pictures');
});
const call = (name, ...args) =>
  JSON.parse(module.ccall(name, 'string', args.map((a) => (typeof a === 'number' ? 'number' : 'string')), args));

let picturePath = null;
let cancelRequested = false;

// Lets the messages that came in meanwhile be handled, without a timer's delay.
const channel = new MessageChannel();
const waiting = [];
channel.port1.onmessage = () => waiting.shift()();
const between = () => new Promise((resolve) => {
  waiting.push(resolve);
  channel.port2.postMessage(null);
});

function clearOutputs() {
  for (const name of module.FS.readdir('/outputs')) {
    if (name !== '.' && name !== '..') module.FS.unlink(`/outputs/${name}`);
  }
}

const calls = {
  table: () => ({ answer: call('PonyaranTable') }),
  load: ({ name, bytes }) => {
    const path = name.replaceAll('/', '_');
    // A file of the loaded picture's name takes its place only once it is
    // read whole: until then the picture's bytes are kept aside, so that a
    // bad file loses nothing and Start over reloads the picture shown.
    const kept = path === picturePath ? '/kept/picture' : null;
    if (kept) module.FS.rename(path, kept);
    module.FS.writeFile(path, bytes);
    let shown = null;
    onFrame = (image) => { shown = image; };
    const answer = call('PonyaranLoad', path);
    if (answer.error) {
      module.FS.unlink(path);
      if (kept) module.FS.rename(kept, path);
      return { answer };
    }
    if (kept) module.FS.unlink(kept);
    if (picturePath && picturePath !== path) module.FS.unlink(picturePath);
    picturePath = path;
    return { answer, image: shown, transfer: [shown.data.buffer] };
  },
  pick: ({ x, y }) => ({ answer: call('PonyaranPick', x, y) }),
  startOver: () => ({ answer: call('PonyaranStartOver') }),
  // Steps the run frame by frame, letting the page's messages in between:
  // a cancel ends it before its next frame.
  // A cancel stands until a run honours it: a batch clears it only at its
  // beginning, so that one sent while the next picture loads ends that
  // picture's run.
  run: async ({ request, batch = false }) => {
    if (!batch) cancelRequested = false;
    const begun = call('PonyaranRunStart', JSON.stringify(request));
    if (begun.error) return { answer: begun };
    onFrame = (image) => self.postMessage({ frame: image }, [image.data.buffer]);
    let answer;
    try {
      for (;;) {
        if (cancelRequested) {
          cancelRequested = false;
          call('PonyaranRunCancel');
          clearOutputs();
          return { answer: { cancelled: true } };
        }
        answer = call('PonyaranRunStep');
        if (!answer.frame) break;
        self.postMessage({ progress: { run: begun.run, frames: answer.frames, steps: answer.steps } });
        await between();
      }
    } finally {
      onFrame = () => {};
    }
    // A batch's files stay for its one zip.
    if (batch) return { answer };
    const files = [];
    try {
      for (const file of [...(answer.files || []), ...(answer.all ? [answer.all] : [])]) {
        const bytes = module.FS.readFile(file.path);
        files.push({ ...file, name: file.path.slice(file.path.lastIndexOf('/') + 1), bytes });
      }
    } finally {
      clearOutputs();
    }
    answer.memoryBytes = module.HEAPU8.length;
    return { answer, files, transfer: files.map((f) => f.bytes.buffer) };
  },
  batchBegin: () => {
    cancelRequested = false;
    return { answer: call('PonyaranBatchBegin') };
  },
  batchEnd: ({ keep }) => {
    const answer = call('PonyaranBatchEnd', keep ? 1 : 0);
    try {
      if (!answer.path) return { answer, files: [] };
      const bytes = module.FS.readFile(answer.path);
      const file = { kind: 'all', name: answer.path.slice(answer.path.lastIndexOf('/') + 1), members: answer.members, bytes };
      return { answer, files: [file], transfer: [bytes.buffer] };
    } finally {
      clearOutputs();
    }
  },
  cancel: () => {
    cancelRequested = true;
    return { answer: {} };
  },
};

self.onmessage = async ({ data }) => {
  await made;
  let reply;
  try {
    reply = await calls[data.call](data);
  } catch (error) {
    reply = { answer: { error: `The page's engine failed: ${error.message}.` }, broken: true };
  }
  const { transfer = [], ...rest } = reply;
  self.postMessage({ id: data.id, ...rest }, transfer);
};
await made;
self.postMessage({ ready: true });
