// SPDX-License-Identifier: MIT
// Runs the package's engine checks (engine_checks.js) in one JavaScript
// engine and prints the stream digest it computed and the result:
//
//   node test/engines/run.mjs node|jsc|spidermonkey|chromium|firefox
//
// The checks and the data files are bundled with esbuild into one classic
// script. Node, jsc and js102 run it as a program; Chromium and Firefox run
// it in a headless page driven by puppeteer-core (CDP for Chromium, WebDriver
// BiDi for Firefox), each the Debian browser found on PATH with a fresh
// profile. Exit status 0 when every check passed, 1 when one failed, 2 for a
// usage or setup error.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import process from 'node:process';
import * as esbuild from 'esbuild';
import { launchChromium, launchFirefox, onPath } from './browsers.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repository = join(here, '..', '..', '..');
const engines = {
    node: { program: process.execPath, kind: 'shell' },
    jsc: { program: 'jsc', kind: 'shell' },
    spidermonkey: { program: 'js102', kind: 'shell' },
    chromium: { kind: 'browser', browser: 'chrome' },
    firefox: { kind: 'browser', browser: 'firefox' },
};

function fail(message) {
    console.error(`run.mjs: ${message}`);
    process.exit(2);
}

// The report of a shell, or of a page, is the lines printed; the last is
// PASS or FAIL.
const footer = `{ const out = typeof print === 'function' ? print : console.log;
  mathKernelEngineChecks().then((r) => out(r.lines.concat(r.failures).join('\\n')),
                                (e) => out('FAIL: ' + e.stack)); }`;

async function bundle(forShell, entry = 'entry.js') {
    const result = await esbuild.build({
        entryPoints: [join(here, entry)],
        bundle: true,
        write: false,
        format: 'iife',
        target: 'es2020',
        loader: { '.csv': 'text', '.txt': 'text' },
        footer: forShell ? { js: footer } : undefined,
        logLevel: 'error',
    });
    return result.outputFiles[0].text;
}

function runShell(program, script) {
    const dir = mkdtempSync(join(tmpdir(), 'math-kernel-engine-'));
    try {
        const path = join(dir, 'checks.js');
        writeFileSync(path, script);
        const run = spawnSync(program, [path], { encoding: 'utf8', timeout: 300000 });
        if (run.error) fail(`running ${program}: ${run.error.message}`);
        return { output: run.stdout + run.stderr, status: run.status };
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

// A page from a file: a secure context, so that it has Web Crypto and
// selfcheck() runs as in a user's page. The checks run on the page's main
// thread, so the package is loaded through init() there, and a worker made
// from worker_entry.js's bundle loads it by the import alone.
async function runBrowser(engine, script) {
    const dir = mkdtempSync(join(tmpdir(), 'math-kernel-page-'));
    let browser;
    try {
        const worker = await bundle(false, 'worker_entry.js');
        writeFileSync(join(dir, 'checks.js'), `globalThis.mathKernelWorkerSource = ${JSON.stringify(worker)};\n${script}`);
        writeFileSync(join(dir, 'index.html'), '<!doctype html><title>checks</title><script src="checks.js"></script>\n');
        browser = await (engine.browser === 'chrome' ? launchChromium(join(dir, 'profile')) : launchFirefox(join(dir, 'profile')));
        const page = await browser.newPage();
        await page.goto(pathToFileURL(join(dir, 'index.html')).href);
        const r = await page.evaluate(() => mathKernelEngineChecks());
        return { output: r.lines.concat(r.failures).join('\n') + '\n', status: 0 };
    } finally {
        await browser?.close();
        rmSync(dir, { recursive: true, force: true });
    }
}

// As a row of the reproducibility matrix (reproducibility/matrix/rows.cmake):
// "run.mjs ENGINE --round nearest" prints the stream digest the engine
// computed as the first word of its output, and only when every check
// passed. WebAssembly has one rounding direction, to nearest.
const name = process.argv[2];
const engine = engines[name];
const asMatrixRow = process.argv.length === 5 && process.argv[3] === '--round';
if (engine === undefined || (process.argv.length !== 3 && !asMatrixRow)) {
    fail(`usage: node run.mjs ${Object.keys(engines).join('|')} [--round nearest]`);
}
if (asMatrixRow && process.argv[4] !== 'nearest') {
    fail(`WebAssembly rounds to nearest only; there is no stream for --round ${process.argv[4]}`);
}
let program;
try {
    if (engine.kind === 'shell') program = engine.program.includes('/') ? engine.program : onPath(engine.program);
} catch (error) {
    fail(error.message);
}
const script = await bundle(engine.kind === 'shell');
const started = Date.now();
const { output, status } = engine.kind === 'shell' ? runShell(program, script) : await runBrowser(engine, script);
const passed = status === 0 && output.trimEnd().split('\n').includes('PASS');
if (asMatrixRow) {
    const digest = /^stream digest, expArray: ([0-9a-f]{64})\b/m.exec(output)?.[1];
    if (passed && digest !== undefined) {
        process.stdout.write(`${digest}  ${name}\n`);
    } else {
        process.stderr.write(`${name}: ${output}${name}: FAILED\n`);
        process.exitCode = 1;
    }
    process.exit();
}
process.stdout.write(`${name}: ${output}${name}: ${passed ? 'passed' : 'FAILED'} in ${((Date.now() - started) / 1000).toFixed(1)} s\n`);
process.exitCode = passed ? 0 : 1;
