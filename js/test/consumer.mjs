// SPDX-License-Identifier: MIT
// The package as a user gets it: npm pack, install the tarball into a fresh
// project with npm (offline: the package has no dependencies), then use it
// from an ESM script in Node, type-check a TypeScript user against its
// declarations, and load a page bundled with esbuild in Chromium: on the
// page's main thread through init() (and the error before it), in a worker
// by the import alone. (The js-chromium and js-firefox matrix rows load
// the package both ways too, from the repository.)
//   node test/consumer.mjs
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import process from 'node:process';
import assert from 'node:assert/strict';
import * as esbuild from 'esbuild';

const packageDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const work = mkdtempSync(join(tmpdir(), 'math-kernel-consumer-'));
const npm = (args, cwd) => execFileSync('npm', args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });

// What every consumer prints: exp(1)'s encoding, an expArray result's
// encodings (a NaN among them) and selfcheck's verdict. Without init():
// where the import compiles the module (Node, a worker) that is all it needs.
const usage = `import { exp, expArray, selfcheck } from 'math-kernel';
const bits = (a) => Array.from(new BigUint64Array(a.buffer), (b) => b.toString(16));
export async function report() {
    const one = new Float64Array([exp(1)]);
    return JSON.stringify({
        exp1: bits(one)[0],
        array: bits(expArray(new Float64Array([-720, NaN, Infinity]))),
        selfcheck: (await selfcheck()).ok,
    });
}
`;
const expected = JSON.stringify({ exp1: '4005bf0a8b14576a', array: ['993b4dc95', '7ff8000000000000', '7ff0000000000000'], selfcheck: true });

// The page: exp before init() must throw the package's error; after it,
// the report; then the same report from a worker, which does not call init().
const pageScript = `import { exp, init } from 'math-kernel';
import { report } from './usage.mjs';
let before = 'no error';
try { exp(1); } catch (e) { before = e.message; }
window.consumerResult = (async () => {
    await init();
    const page = await report();
    const worker = await new Promise((resolve, reject) => {
        const w = new Worker('worker.js');
        w.onmessage = (m) => resolve(m.data);
        w.onerror = (e) => reject(new Error('worker: ' + e.message));
    });
    return { before, page, worker };
})();
`;
const workerScript = "import { report } from './usage.mjs';\nreport().then((r) => postMessage(r));\n";

try {
    // The build has run; prepare would only rebuild the same module.
    const [packed] = JSON.parse(npm(['pack', '--json', '--ignore-scripts', '--pack-destination', work], packageDir));
    const files = packed.files.map((f) => f.path).sort();
    assert.deepEqual(files, ['LICENSE', 'dist/module.js', 'lib/math_kernel.d.ts', 'lib/math_kernel.js', 'package.json']);

    const project = join(work, 'project');
    execFileSync('mkdir', [project]);
    writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'consumer', private: true, type: 'module' }));
    npm(['install', '--offline', '--no-audit', '--no-fund', '--ignore-scripts', join(work, packed.filename)], project);
    const installed = JSON.parse(readFileSync(join(project, 'node_modules/math-kernel/package.json'), 'utf8'));
    assert.equal(installed.version, JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8')).version);

    // Node, an ESM script.
    writeFileSync(join(project, 'usage.mjs'), usage);
    writeFileSync(join(project, 'main.mjs'), "import { report } from './usage.mjs';\nconsole.log(await report());\n");
    const nodeReport = execFileSync(process.execPath, ['main.mjs'], { cwd: project, encoding: 'utf8' }).trim();
    assert.equal(nodeReport, expected, 'Node');
    console.log(`consumer, Node ESM: ${nodeReport}`);

    // TypeScript, strict, against the declarations; wrong uses must be errors.
    writeFileSync(join(project, 'typed.ts'), `import { exp, expArray, init, selfcheck, selfcheckCount, streamArguments, streamResults,
         expectedDigest, type SelfcheckResult } from 'math-kernel';
await init();
const y: number = exp(1);
const out: Float64Array = expArray(new Float64Array([1]), new Float64Array(1));
const r: SelfcheckResult = await selfcheck();
const n: number = selfcheckCount;
const args: Float64Array = streamArguments(0, 10);
const bytes: Uint8Array = streamResults(10);
const e: string = expectedDigest;
// @ts-expect-error a number array is not a Float64Array
expArray([1, 2]);
// @ts-expect-error selfcheck's digest is a string
const d: number = r.digest;
// @ts-expect-error selfcheck() returns a promise
const sync: SelfcheckResult = selfcheck();
export { y, out, n, d, args, bytes, e, sync };
`);
    const tsc = join(packageDir, 'node_modules/typescript/bin/tsc');
    execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext',
                                    '--target', 'es2022', 'typed.ts'], { cwd: project, stdio: 'inherit' });
    console.log('consumer, TypeScript: the declarations type-check');

    // A page bundled with esbuild from the installed package, served over
    // HTTP from this machine (a secure context, with Web Crypto and
    // workers), in Chromium.
    writeFileSync(join(project, 'page.mjs'), pageScript);
    writeFileSync(join(project, 'worker.mjs'), workerScript);
    for (const name of ['page', 'worker']) {
        await esbuild.build({ entryPoints: [join(project, `${name}.mjs`)], bundle: true, format: 'iife',
                              absWorkingDir: project, outfile: join(project, `${name}.js`), logLevel: 'error' });
    }
    const pages = { '/index.html': '<!doctype html><title>consumer</title><script src="page.js"></script>\n',
                    '/page.js': readFileSync(join(project, 'page.js')), '/worker.js': readFileSync(join(project, 'worker.js')) };
    const server = createServer((request, response) => {
        const body = pages[request.url];
        response.writeHead(body === undefined ? 404 : 200,
                           { 'content-type': request.url.endsWith('.html') ? 'text/html' : 'text/javascript' });
        response.end(body ?? 'not found');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { launchChromium } = await import('./engines/browsers.mjs');
    try {
        for (const [name, launch] of [['Chromium', launchChromium]]) {
            const browser = await launch(join(work, `profile-${name}`));
            try {
                const page = await browser.newPage();
                await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
                const result = await page.evaluate(() => window.consumerResult);
                assert.match(result.before, /exp\(\) was called before init\(\) resolved/, `${name}: exp before init()`);
                assert.equal(result.page, expected, `${name} page after init()`);
                assert.equal(result.worker, expected, `${name} worker`);
                console.log(`consumer, ${name} page bundled with esbuild: before init() "${result.before}"; ` +
                            `after init() ${result.page}; in a worker without init() ${result.worker}`);
            } finally {
                await browser.close();
            }
        }
    } finally {
        server.close();
    }
    console.log('consumer: passed');
} finally {
    rmSync(work, { recursive: true, force: true });
}
