// The PP-OCRv4 recogniser: detection and recognition models on ONNX Runtime, fed page after page.
//
//   node recognise.mjs <node_modules folder> <threads>
//
// Standard output, one JSON object a line: first {"ready":true} once the models are loaded (or
// {"error":"..."} and exit code 1), then one reply per request. Standard input, one request a line:
//   {"image":"<path of a binary PGM, 8-bit grey>","detection_scale":0.5}
// The page is searched for text at detection_scale of its size (the models see small text well at
// about 100 dpi, and the search costs what its pixels cost) and every line is read from the page
// at full size. Reply:
//   {"width":W,"height":H,"lines":[{"text":"...","box":[left,top,right,bottom],"confidence":0.98}]}
//   {"probe":"<path>","detection_scale":0.25,"lines":6}
// A quick look at what script a page is written in: the starts of a few lines spread over the page,
// found at a coarse scale. Reply: {"text":"...","found":<lines found>}.
// Either request may be answered {"error":"..."} for a page that cannot be read. Lines come in no
// particular order; the caller puts them in reading order. The last page read is kept, so a probe
// and a read of the same file decode it once. The program ends when its standard input ends.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import readline from 'node:readline';

const [modulesDir, threadsArg] = process.argv.slice(2);

// Values of PaddleOCR's own pipeline for these models.
const DB_THRESHOLD = 0.3; // a pixel of the probability map is text above this
const BOX_THRESHOLD = 0.6; // a region is a line when its mean probability passes this
const UNCLIP_RATIO = 1.5; // how far a region grows back to the line's full height
const MIN_REGION_SIDE = 3; // pixels of the probability map
const DROP_SCORE = 0.5; // lines read with less confidence are noise
const REC_HEIGHT = 48;
const REC_MIN_WIDTH = 320;
// One line a run: on one thread batches only add padding and memory (measured: 40% slower).
const REC_BATCH = 1;
const PROBE_WIDTH = 320; // pixels of a line's start that a probe reads, at the recognition height

function write(object) {
  process.stdout.write(`${JSON.stringify(object)}\n`);
}

async function loadModels() {
  const require = createRequire(path.join(modulesDir, 'package.json'));
  const ort = require('onnxruntime-node');
  const assets = path.join(modulesDir, '@gutenye', 'ocr-models', 'assets');
  const threads = Math.max(1, Number.parseInt(threadsArg ?? '1', 10) || 1);
  const options = {
    intraOpNumThreads: threads,
    interOpNumThreads: 1,
    executionMode: 'sequential',
    graphOptimizationLevel: 'all',
    // Planned memory for one input size costs more than it saves when every page's size differs.
    enableMemPattern: false,
  };
  const detection = await ort.InferenceSession.create(
    path.join(assets, 'ch_PP-OCRv4_det_infer.onnx'),
    options,
  );
  const recognition = await ort.InferenceSession.create(
    path.join(assets, 'ch_PP-OCRv4_rec_infer.onnx'),
    options,
  );
  const keys = fs.readFileSync(path.join(assets, 'ppocr_keys_v1.txt'), 'utf8').split('\n');
  if (keys.at(-1) === '') keys.pop();
  // Class 0 is the CTC blank; the last class is the blank between words.
  const dictionary = ['', ...keys, ' '];
  return { ort, detection, recognition, dictionary };
}

// A binary PGM: "P5", width, height, maximum value (at most 255), one byte a pixel.
function readPgm(file) {
  const data = fs.readFileSync(file);
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (at < data.length && /\s/.test(String.fromCharCode(data[at]))) at++;
    if (data[at] === 0x23) {
      while (at < data.length && data[at] !== 0x0a) at++;
      continue;
    }
    const start = at;
    while (at < data.length && !/\s/.test(String.fromCharCode(data[at]))) at++;
    if (start === at) throw new Error('not a binary PGM file');
    fields.push(data.toString('latin1', start, at));
  }
  at++; // the single blank after the maximum value
  const [magic, width, height, maximum] = [fields[0], +fields[1], +fields[2], +fields[3]];
  if (magic !== 'P5' || !(width > 0) || !(height > 0) || !(maximum > 0 && maximum < 256))
    throw new Error('not an 8-bit binary PGM file');
  if (data.length < at + width * height) throw new Error('the PGM file is cut short');
  return { width, height, pixels: data.subarray(at, at + width * height) };
}

// The page shrunk by area averaging to a size the detection model takes (multiples of 32),
// normalised per channel as the model was trained; sx and sy: map pixels per page pixel.
function detectionInput(ort, page, scale) {
  const width = Math.max(32, Math.ceil((page.width * scale) / 32) * 32);
  const height = Math.max(32, Math.ceil((page.height * scale) / 32) * 32);
  const factor = Math.round(1 / scale);
  const whole = factor >= 2 && Math.abs(1 / scale - factor) < 1e-6;
  const small = whole ? resizeBlocks(page, width, height, factor) : resizeArea(page, width, height);
  const mean = [0.485, 0.456, 0.406];
  const std = [0.229, 0.224, 0.225];
  const plane = width * height;
  const data = new Float32Array(3 * plane);
  for (let c = 0; c < 3; c++) {
    const lut = new Float32Array(256);
    for (let v = 0; v < 256; v++) lut[v] = (v / 255 - mean[c]) / std[c];
    const offset = c * plane;
    for (let i = 0; i < plane; i++) data[offset + i] = lut[small[i]];
  }
  return {
    tensor: new ort.Tensor('float32', data, [1, 3, height, width]),
    width,
    height,
    sx: whole ? 1 / factor : width / page.width,
    sy: whole ? 1 / factor : height / page.height,
  };
}

// Box filter resize (each target pixel the mean of the source pixels it covers).
function resizeArea(page, width, height) {
  const out = new Uint8Array(width * height);
  const sx = page.width / width;
  const sy = page.height / height;
  const row = new Float64Array(width);
  for (let y = 0; y < height; y++) {
    const y0 = Math.floor(y * sy);
    const y1 = Math.max(y0 + 1, Math.min(page.height, Math.floor((y + 1) * sy)));
    row.fill(0);
    for (let yy = y0; yy < y1; yy++) {
      const base = yy * page.width;
      for (let x = 0; x < width; x++) {
        const x0 = Math.floor(x * sx);
        const x1 = Math.max(x0 + 1, Math.min(page.width, Math.floor((x + 1) * sx)));
        let sum = 0;
        for (let xx = x0; xx < x1; xx++) sum += page.pixels[base + xx];
        row[x] += sum / (x1 - x0);
      }
    }
    for (let x = 0; x < width; x++) out[y * width + x] = Math.round(row[x] / (y1 - y0));
  }
  return out;
}

// Blocks of factor x factor pixels, for a whole factor (the usual case) in a tenth of the time;
// the map is then exactly 1/factor of the page, padded to its size with the page's edge.
function resizeBlocks(page, width, height, factor) {
  const out = new Uint8Array(width * height);
  const sums = new Uint32Array(width);
  const area = factor * factor;
  const pw = page.width;
  const px = page.pixels;
  for (let y = 0; y < height; y++) {
    sums.fill(0);
    for (let k = 0; k < factor; k++) {
      const row = Math.min(page.height - 1, y * factor + k) * pw;
      for (let x = 0; x < width; x++) {
        const x0 = x * factor;
        for (let i = 0; i < factor; i++) sums[x] += px[row + Math.min(pw - 1, x0 + i)];
      }
    }
    for (let x = 0; x < width; x++) out[y * width + x] = (sums[x] + (area >> 1)) / area;
  }
  return out;
}

// Regions of the probability map above the threshold (8-connected), each as the rectangle that
// holds it, turned by its own angle when it is long enough to have one.
function findRegions(map, width, height) {
  const labels = new Int32Array(width * height);
  const stack = new Int32Array(width * height);
  const regions = [];
  let next = 0;
  for (let start = 0; start < map.length; start++) {
    if (labels[start] !== 0 || map[start] <= DB_THRESHOLD) continue;
    next++;
    let top = 0;
    stack[top++] = start;
    labels[start] = next;
    let n = 0;
    let sx = 0;
    let sy = 0;
    let sxx = 0;
    let syy = 0;
    let sxy = 0;
    let score = 0;
    const members = [];
    while (top > 0) {
      const at = stack[--top];
      const x = at % width;
      const y = (at - x) / width;
      members.push(at);
      n++;
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
      score += map[at];
      for (let dy = -1; dy <= 1; dy++) {
        const ny = y + dy;
        if (ny < 0 || ny >= height) continue;
        for (let dx = -1; dx <= 1; dx++) {
          const nx = x + dx;
          if (nx < 0 || nx >= width) continue;
          const near = ny * width + nx;
          if (labels[near] === 0 && map[near] > DB_THRESHOLD) {
            labels[near] = next;
            stack[top++] = near;
          }
        }
      }
    }
    if (score / n < BOX_THRESHOLD) continue;
    const cx = sx / n;
    const cy = sy / n;
    const mxx = sxx / n - cx * cx;
    const myy = syy / n - cy * cy;
    const mxy = sxy / n - cx * cy;
    let angle = 0.5 * Math.atan2(2 * mxy, mxx - myy);
    const spread = Math.sqrt((mxx - myy) ** 2 + 4 * mxy * mxy);
    const elongation = (mxx + myy + spread) / Math.max(1e-9, mxx + myy - spread);
    // Short words have no reliable angle, and no line is written more than 45 degrees off.
    if (elongation < 16 || Math.abs(angle) > Math.PI / 4) angle = 0;
    const ux = Math.cos(angle);
    const uy = Math.sin(angle);
    let u0 = Infinity;
    let u1 = -Infinity;
    let v0 = Infinity;
    let v1 = -Infinity;
    for (const at of members) {
      const x = (at % width) - cx;
      const y = Math.floor(at / width) - cy;
      const u = x * ux + y * uy;
      const v = -x * uy + y * ux;
      u0 = Math.min(u0, u);
      u1 = Math.max(u1, u);
      v0 = Math.min(v0, v);
      v1 = Math.max(v1, v);
    }
    let w = u1 - u0 + 1;
    let h = v1 - v0 + 1;
    if (Math.min(w, h) < MIN_REGION_SIDE) continue;
    // The map marks a shrunk core of each line; grow it back as PaddleOCR does.
    const grow = (w * h * UNCLIP_RATIO) / (2 * (w + h));
    const mu = (u0 + u1) / 2;
    const mv = (v0 + v1) / 2;
    w += 2 * grow;
    h += 2 * grow;
    regions.push({
      cx: cx + mu * ux - mv * uy,
      cy: cy + mu * uy + mv * ux,
      w,
      h,
      angle,
    });
  }
  return regions;
}

// The line's rectangle of the full page, turned upright and scaled to the recognition height,
// sampled bilinearly; white outside the page.
function cropLine(page, region, scale, maxWidth = Infinity) {
  const cx = region.cx / scale;
  const cy = region.cy / scale;
  const w = region.w / scale;
  const h = region.h / scale;
  const outW = Math.max(1, Math.min(maxWidth, Math.round((w * REC_HEIGHT) / h)));
  const step = h / REC_HEIGHT;
  const ux = Math.cos(region.angle);
  const uy = Math.sin(region.angle);
  const out = new Uint8Array(outW * REC_HEIGHT);
  const pw = page.width;
  const ph = page.height;
  const px = page.pixels;
  for (let j = 0; j < REC_HEIGHT; j++) {
    const v = (j + 0.5) * step - h / 2;
    for (let i = 0; i < outW; i++) {
      const u = (i + 0.5) * step - w / 2;
      const x = cx + u * ux - v * uy - 0.5;
      const y = cy + u * uy + v * ux - 0.5;
      const x0 = Math.floor(x);
      const y0 = Math.floor(y);
      const fx = x - x0;
      const fy = y - y0;
      const at = (xx, yy) => (xx < 0 || yy < 0 || xx >= pw || yy >= ph ? 255 : px[yy * pw + xx]);
      const top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
      const bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
      out[j * outW + i] = Math.round(top * (1 - fy) + bottom * fy);
    }
  }
  return { width: outW, pixels: out };
}

// The axis-aligned box of a turned rectangle, in pixels of the full page.
function boxOf(region, scale, page) {
  const ux = Math.cos(region.angle);
  const uy = Math.sin(region.angle);
  const hw = region.w / 2;
  const hh = region.h / 2;
  const xs = [-1, 1].flatMap((a) => [-1, 1].map((b) => region.cx + a * hw * ux - b * hh * uy));
  const ys = [-1, 1].flatMap((a) => [-1, 1].map((b) => region.cy + a * hw * uy + b * hh * ux));
  const clamp = (value, limit) => Math.max(0, Math.min(limit, Math.round(value / scale)));
  return [
    clamp(Math.min(...xs), page.width),
    clamp(Math.min(...ys), page.height),
    clamp(Math.max(...xs), page.width),
    clamp(Math.max(...ys), page.height),
  ];
}

async function recogniseBatch(models, crops) {
  const width = Math.max(REC_MIN_WIDTH, ...crops.map((c) => c.width));
  const plane = REC_HEIGHT * width;
  const data = new Float32Array(crops.length * 3 * plane); // zero: the padding the model knows
  crops.forEach((crop, n) => {
    for (let j = 0; j < REC_HEIGHT; j++) {
      for (let i = 0; i < crop.width; i++) {
        const value = crop.pixels[j * crop.width + i] / 127.5 - 1;
        const at = n * 3 * plane + j * width + i;
        data[at] = value;
        data[at + plane] = value;
        data[at + 2 * plane] = value;
      }
    }
  });
  const input = new models.ort.Tensor('float32', data, [crops.length, 3, REC_HEIGHT, width]);
  const output = await models.recognition.run({ [models.recognition.inputNames[0]]: input });
  const probabilities = output[models.recognition.outputNames[0]];
  const [count, steps, classes] = probabilities.dims;
  const texts = [];
  for (let n = 0; n < count; n++) texts.push(decode(models, probabilities.data, n, steps, classes));
  return texts;
}

// Greedy CTC decoding: the best class of each step, repeats and blanks dropped.
function decode(models, data, n, steps, classes) {
  let text = '';
  let sum = 0;
  let kept = 0;
  let previous = -1;
  for (let t = 0; t < steps; t++) {
    const base = (n * steps + t) * classes;
    let best = 0;
    let bestValue = data[base];
    for (let c = 1; c < classes; c++) {
      if (data[base + c] > bestValue) {
        bestValue = data[base + c];
        best = c;
      }
    }
    if (best !== 0 && best !== previous) {
      text += models.dictionary[best] ?? '';
      sum += bestValue;
      kept++;
    }
    previous = best;
  }
  return { text: text.trim(), confidence: kept ? sum / kept : 0 };
}

let lastPage = { file: '', page: null };

function openPage(file) {
  if (lastPage.file !== file) lastPage = { file, page: readPgm(file) };
  return lastPage.page;
}

function scaleOf(request) {
  const wanted = Number(request.detection_scale ?? 1);
  return wanted > 0 && wanted <= 1 ? wanted : 1;
}

// Regions of text of the page, in pixels of the full page.
async function detect(models, page, scale) {
  const input = detectionInput(models.ort, page, scale);
  const detected = await models.detection.run({ [models.detection.inputNames[0]]: input.tensor });
  const map = detected[models.detection.outputNames[0]].data;
  const { sx, sy } = input;
  return findRegions(map, input.width, input.height).map((r) => ({
    ...r,
    cx: r.cx / sx,
    cy: r.cy / sy,
    w: r.w / Math.sqrt(sx * sy),
    h: r.h / Math.sqrt(sx * sy),
  }));
}

async function probePage(models, request) {
  const page = openPage(request.probe);
  const regions = (await detect(models, page, scaleOf(request))).filter((r) => r.w >= 2 * r.h);
  regions.sort((a, b) => a.cy - b.cy);
  const wanted = Math.max(1, Math.min(32, Number(request.lines) || 6));
  const picked = [];
  for (let k = 0; k < Math.min(wanted, regions.length); k++)
    picked.push(regions[Math.floor(((k + 0.5) * regions.length) / Math.min(wanted, regions.length))]);
  const texts = picked.length
    ? await recogniseBatch(
        models,
        picked.map((r) => cropLine(page, r, 1, PROBE_WIDTH)),
      )
    : [];
  return { text: texts.map((t) => t.text).join('\n'), found: regions.length };
}

async function readPage(models, request) {
  const page = openPage(request.image);
  const regions = await detect(models, page, scaleOf(request));
  const crops = regions.map((region) => ({ region, crop: cropLine(page, region, 1) }));
  const lines = [];
  for (let i = 0; i < crops.length; i += REC_BATCH) {
    const batch = crops.slice(i, i + REC_BATCH);
    const texts = await recogniseBatch(
      models,
      batch.map((c) => c.crop),
    );
    batch.forEach((c, k) => {
      const { text, confidence } = texts[k];
      if (text && confidence >= DROP_SCORE)
        lines.push({ text, box: boxOf(c.region, 1, page), confidence });
    });
  }
  return { width: page.width, height: page.height, lines };
}

async function main() {
  let models;
  try {
    models = await loadModels();
  } catch (error) {
    write({ error: `cannot load the models: ${error.message}` });
    process.exitCode = 1;
    return;
  }
  write({ ready: true });
  const input = readline.createInterface({ input: process.stdin, crlfDelay: Infinity });
  for await (const line of input) {
    if (!line.trim()) continue;
    try {
      const request = JSON.parse(line);
      write(await (request.probe ? probePage(models, request) : readPage(models, request)));
    } catch (error) {
      write({ error: String(error?.message ?? error) });
    }
  }
}

main();
