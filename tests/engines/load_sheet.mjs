// Loads sprite sheets the way game engines load them and checks that every
// frame comes out as its own picture:
//   PixiJS 8: new Spritesheet(texture, data).parse(), then textures[name] for
//     every frame name and animations[tag] for the run;
//   Phaser 3: the texture manager's atlas import (JSON hash or array, as its
//     Aseprite loader picks it) and anims.createFromAseprite().
// The engines' own parsers run without a browser: the textures get a source
// of the sheet picture's size and no pixels, which is all that parsing reads.
//
// Usage: node load_sheet.mjs SHEET.json FRAMES [phaser]
//   FRAMES  how many frames the sheet holds
//   phaser  also check Phaser's Aseprite import (it finds frames by number,
//           so it needs the default frame names)
// Prints one line per engine; exits 1 with the reason on the first fault.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';

const [sheetPath, framesArg, ...engines] = process.argv.slice(2);
const expectedFrames = Number(framesArg);
const data = JSON.parse(readFileSync(sheetPath, 'utf8'));

function fail(message) {
  console.error(`${sheetPath}: ${message}`);
  process.exit(1);
}

// A warning from an engine is a fault here: Phaser says "Texture ... has no
// frame" and carries on with the whole sheet as the frame.
const warnings = [];
console.warn = (...args) => warnings.push(args.join(' '));
console.error = ((error) => (...args) => {
  warnings.push(args.join(' '));
  error(...args);
})(console.error);

// The sheet picture's size, from its PNG header.
const png = readFileSync(join(dirname(sheetPath), data.meta.image));
if (png.toString('latin1', 12, 16) !== 'IHDR') fail(`${data.meta.image} is not a PNG`);
const sheetWidth = png.readUInt32BE(16);
const sheetHeight = png.readUInt32BE(20);

const tag = data.meta.frameTags?.[0]?.name;
if (!tag) fail('meta.frameTags names no tag');
const names = data.animations?.[tag];
if (!Array.isArray(names) || names.length !== expectedFrames)
  fail(`animations["${tag}"] lists ${names?.length} frames, not ${expectedFrames}`);
if (new Set(names).size !== names.length) fail('the frame names are not unique');

// Each frame's rectangle as the data file gives it, by name.
const rects = new Map();
const entries = Array.isArray(data.frames)
  ? data.frames.map((f) => [f.filename, f])
  : Object.entries(data.frames);
for (const [name, f] of entries) rects.set(name, f.frame);
for (const name of names) {
  const r = rects.get(name);
  if (!r) fail(`frame "${name}" of the animation is not among the frames`);
  if (r.x < 0 || r.y < 0 || r.x + r.w > sheetWidth || r.y + r.h > sheetHeight)
    fail(`frame "${name}" lies outside the ${sheetWidth}x${sheetHeight} sheet`);
}
const place = (r) => `${r.x},${r.y},${r.w},${r.h}`;
if (new Set(names.map((n) => place(rects.get(n)))).size !== names.length)
  fail('two frames share a rectangle');

async function checkPixi() {
  // PixiJS 8 reads the browser's navigator while it loads; Node 20 has none.
  globalThis.navigator ??= { userAgent: 'node' };
  const { Spritesheet, Texture, TextureSource } = await import('pixi.js');
  const source = new TextureSource({ width: sheetWidth, height: sheetHeight });
  const sheet = new Spritesheet(new Texture({ source }), data);
  await sheet.parse();
  for (const name of names) {
    const texture = sheet.textures[name];
    if (!texture) fail(`PixiJS has no texture "${name}" (it has ${Object.keys(sheet.textures).slice(0, 5)} ...)`);
    const { x, y, width, height } = texture.frame;
    const cut = { x, y, w: width, h: height };
    if (place(cut) !== place(rects.get(name)))
      fail(`PixiJS cuts "${name}" at ${place(cut)}, not ${place(rects.get(name))}`);
  }
  const run = sheet.animations[tag];
  if (!run || run.length !== names.length) fail(`PixiJS's animations["${tag}"] has ${run?.length} frames`);
  run.forEach((texture, i) => {
    if (texture !== sheet.textures[names[i]]) fail(`PixiJS's animation frame ${i} is not "${names[i]}"`);
  });
  console.log(`PixiJS: ${names.length} textures by name, animations["${tag}"] plays them in order`);
}

function checkPhaser() {
  const require = createRequire(import.meta.url);
  // What a texture source asks of the browser while it is made.
  globalThis.window ??= globalThis;
  globalThis.HTMLCanvasElement ??= class {};
  const EventEmitter = require('eventemitter3');
  const Texture = require('phaser/src/textures/Texture.js');
  const Parser = require('phaser/src/textures/parsers/index.js');
  const AnimationManager = require('phaser/src/animations/AnimationManager.js');
  const GameEvents = require('phaser/src/core/events/index.js');

  // Phaser's texture manager reads the browser's features as it loads, so
  // the few of its methods that an animation uses stand here; the texture,
  // its frames, the atlas parsers and the animation manager are Phaser's own.
  const game = { events: new EventEmitter(), renderer: null, config: { antialias: true }, cache: { json: { get: () => data } } };
  const list = {};
  game.textures = {
    game,
    list,
    exists: (key) => key in list,
    get: (key) => list[key],
    getFrame: (key, frame) => list[key]?.get(frame),
  };
  const anims = new AnimationManager(game);
  game.events.emit(GameEvents.BOOT);

  // As the texture manager's addAtlas does for the Aseprite loader: the
  // array parser for a list of frames, the hash parser for an object.
  const texture = new Texture(game.textures, 'face', { width: sheetWidth, height: sheetHeight });
  list.face = texture;
  (Array.isArray(data.frames) ? Parser.JSONArray : Parser.JSONHash)(texture, 0, data);
  const made = anims.createFromAseprite('face');
  if (made.length !== 1 || made[0].key !== tag) fail(`Phaser made ${made.map((a) => a.key)}, not one "${tag}"`);
  const frames = made[0].frames;
  if (frames.length !== names.length) fail(`Phaser's animation has ${frames.length} frames, not ${names.length}`);
  frames.forEach((f, i) => {
    const cut = { x: f.frame.cutX, y: f.frame.cutY, w: f.frame.cutWidth, h: f.frame.cutHeight };
    if (place(cut) !== place(rects.get(names[i])))
      fail(`Phaser's animation frame ${i} shows ${place(cut)}, not frame "${names[i]}" at ${place(rects.get(names[i]))}`);
  });
  const total = frames.reduce((sum, f) => sum + f.duration, 0);
  const expectedTotal = entries.reduce((sum, [, f]) => sum + f.duration, 0);
  if (made[0].duration !== expectedTotal || total !== expectedTotal)
    fail(`Phaser's animation lasts ${made[0].duration} ms, not ${expectedTotal}`);
  console.log(`Phaser: animation "${tag}" of ${frames.length} different frames, ${total} ms`);
}

await checkPixi();
if (engines.includes('phaser')) checkPhaser();
if (warnings.length) fail(`the engines warned: ${warnings.slice(0, 3).join(' | ')}`);
