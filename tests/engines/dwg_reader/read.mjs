// Reads DWG files with two independent readers and prints, as one JSON array with an element per
// file, what each reader found:
//   node read.mjs <node_modules folder> <drawing.dwg>...
// [{"libredwg": R, "libdxfrw": R}...], each R being {"error": text} when the reader failed, else
// {"status": the reader's own code (0: no fault), "layers": [{name, colour}],
// "entities": [{handle, type, layer, colour, points: [[x, y]...] (a solid's four corners as stored), closed, radius, start, end,
// text, height, angle}]}: angles in degrees, model space entities in handle order.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, ...files] = process.argv.slice(2);
const degrees = (radians) => (radians * 180) / Math.PI;
const load = (name, entry) => import(pathToFileURL(path.join(modules, name, entry)).href);
const byHandle = (a, b) => a.handle - b.handle;
const gbk = new TextDecoder('gbk');

const { LibreDwg } = await load('@mlightcad/libredwg-web', 'dist/libredwg-web.js');
const libredwg = await LibreDwg.create(path.join(modules, '@mlightcad/libredwg-web/wasm/'));
const { default: createDxfrw } = await load('@mlightcad/libdxfrw-web', 'dist/libdxfrw.js');
const dxfrw = await createDxfrw();

function readLibredwg(bytes) {
    const wasm = libredwg.wasmInstance;
    wasm.FS.writeFile('drawing.dwg', bytes);
    const read = wasm.dwg_read_file('drawing.dwg');
    wasm.FS.unlink('drawing.dwg');
    // Codes of 128 and more are failures; lower ones are faults the reader got past.
    if (read.error >= 128 || !read.data)
        return { error: `code ${read.error}` };
    const db = libredwg.convert(read.data);
    libredwg.dwg_free(read.data);
    // A layer that is off has a negative colour, as in DXF; this reader's conversion keeps the
    // state but not the index of such a colour (it gives 256), so only the sign is compared.
    const layers = db.tables.LAYER.entries.map((l) => ({
        name: l.name, colour: l.off ? -Math.abs(l.colorIndex) : l.colorIndex }));
    const entities = db.entities.map((e) => {
        const out = { handle: parseInt(e.handle, 16), type: e.type, layer: e.layer,
                      line_type: e.lineType ?? '', colour: e.colorIndex ?? 256 };
        switch (e.type) {
        case 'LINE':
            out.points = [[e.startPoint.x, e.startPoint.y], [e.endPoint.x, e.endPoint.y]];
            break;
        case 'LWPOLYLINE':
            out.points = e.vertices.map((v) => [v.x, v.y]);
            out.closed = (e.flag & (1 | 512)) !== 0;
            break;
        case 'SOLID':
            out.points = [e.corner1, e.corner2, e.corner3, e.corner4 ?? e.corner3].map(
                (c) => [c.x, c.y]);
            break;
        case 'CIRCLE':
            out.points = [[e.center.x, e.center.y]];
            out.radius = e.radius;
            break;
        case 'ARC':
            out.points = [[e.center.x, e.center.y]];
            out.radius = e.radius;
            out.start = degrees(e.startAngle);
            out.end = degrees(e.endAngle);
            break;
        case 'TEXT':
            out.points = [[e.startPoint.x, e.startPoint.y]];
            out.text = e.text;
            out.height = e.textHeight;
            out.angle = degrees(e.rotation ?? 0);
            break;
        }
        return out;
    });
    return { status: read.error, layers, entities: entities.sort(byHandle) };
}

function list(items) {
    const out = [];
    for (let i = 0; i < items.size(); ++i)
        out.push(items.get(i));
    return out;
}

function readLibdxfrw(bytes) {
    const database = new dxfrw.DRW_Database();
    const handler = new dxfrw.DRW_FileHandler();
    handler.database = database;
    const reader = new dxfrw.DRW_DwgR(bytes);
    const ok = reader.read(handler, false);
    const status = ok ? 0 : reader.getError().value;
    reader.delete();
    const layers = list(handler.database.layers).map((l) => ({ name: l.name, colour: l.color }));
    const entities = list(handler.database.mBlock.entities).map(describe);
    database.delete();
    handler.delete();
    return { status, layers, entities: entities.sort(byHandle) };
}

function describe(e) {
    const t = dxfrw.DRW_ETYPE;
    const out = { handle: e.handle, type: 'OTHER', layer: e.layer, line_type: e.lineType ?? '',
                  colour: e.color };
    const p = (v) => [v.x, v.y];
    if (e.eType == t.LINE) {
        out.type = 'LINE';
        out.points = [p(e.basePoint), p(e.secPoint)];
    } else if (e.eType == t.LWPOLYLINE) {
        out.type = 'LWPOLYLINE';
        out.points = list(e.getVertexList()).map(p);
        out.closed = (e.flags & 1) !== 0;
    } else if (e.eType == t.SOLID) {
        out.type = 'SOLID';
        out.points = [e.basePoint, e.secPoint, e.thirdPoint, e.fourPoint].map(p);
    } else if (e.eType == t.CIRCLE) {
        out.type = 'CIRCLE';
        out.points = [p(e.basePoint)];
        out.radius = e.radius;
    } else if (e.eType == t.ARC) {
        out.type = 'ARC';
        out.points = [p(e.basePoint)];
        out.radius = e.radius;
        out.start = degrees(e.startAngle);
        out.end = degrees(e.endAngle);
    } else if (e.eType == t.TEXT) {
        out.type = 'TEXT';
        out.points = [p(e.basePoint)];
        // This reader leaves the drawing's code page to its caller: its text holds the file's
        // bytes one character each, and the characters of \\U+XXXX escapes as themselves.
        const decoded = gbk.decode(Buffer.from(e.text, 'latin1'));
        out.text = decoded.includes('\uFFFD') ? e.text : decoded;
        out.height = e.height;
        out.angle = e.angle;
    }
    return out;
}

function guarded(read, bytes) {
    try {
        return read(bytes);
    } catch (error) {
        return { error: String(error && error.message ? error.message : error) };
    }
}

const results = files.map((file) => {
    const bytes = new Uint8Array(readFileSync(file));
    return { libredwg: guarded(readLibredwg, bytes), libdxfrw: guarded(readLibdxfrw, bytes) };
});
process.stdout.write(JSON.stringify(results) + '\n');
