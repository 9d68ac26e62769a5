// The package as a user gets it: npm pack, install the tarball into a fresh
// project with npm (offline: the package has no dependencies), then use it
// from an ESM script in Node, type-check a TypeScript user against its
// declarations, and load a page bundled with esbuild in Chromium.
//   node test/consumer.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import process from 'node:process';
import assert from 'node:assert/strict';
import * as esbuild from 'esbuild';

const packageDir = join(dirname(fileURLToPath(import.meta.url)), '..');
const work = mkdtempSync(join(tmpdir(), 'math-kernel-consumer-'));
const npm = (args, cwd) => execFileSync('npm', args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });

// What every consumer prints: exp(1)'s encoding, an expArray result's
// encodings (a NaN among them) and selfcheck's verdict.
const usage = `import { exp, expArray, selfcheck } from 'math-kernel';
const bits = (a) => Array.from(new BigUint64Array(a.buffer), (b) => b.toString(16));
const one = new Float64Array([exp(1)]);
export const report = JSON.stringify({
    exp1: bits(one)[0],
    array: bits(expArray(new Float64Array([-720, NaN, Infinity]))),
    selfcheck: selfcheck().ok,
});
`;
const expected = JSON.stringify({ exp1: '4005bf0a8b14576a', array: ['993b4dc95', '7ff8000000000000', '7ff0000000000000'], selfcheck: true });

try {
    // The build has run; prepack would only rebuild the same module.
    const [packed] = JSON.parse(npm(['pack', '--json', '--ignore-scripts', '--pack-destination', work], packageDir));
    const files = packed.files.map((f) => f.path).sort();
    assert.deepEqual(files, ['dist/module.js', 'lib/argument_stream.js', 'lib/math_kernel.d.ts', 'lib/math_kernel.js',
                             'lib/sha256.js', 'package.json']);

    const project = join(work, 'project');
    execFileSync('mkdir', [project]);
    writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'consumer', private: true, type: 'module' }));
    npm(['install', '--offline', '--no-audit', '--no-fund', '--ignore-scripts', join(work, packed.filename)], project);
    const installed = JSON.parse(readFileSync(join(project, 'node_modules/math-kernel/package.json'), 'utf8'));
    assert.equal(installed.version, JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8')).version);

    // Node, an ESM script.
    writeFileSync(join(project, 'usage.mjs'), usage);
    writeFileSync(join(project, 'main.mjs'), "import { report } from './usage.mjs';\nconsole.log(report);\n");
    const nodeReport = execFileSync(process.execPath, ['main.mjs'], { cwd: project, encoding: 'utf8' }).trim();
    assert.equal(nodeReport, expected, 'Node');
    console.log(`consumer, Node ESM: ${nodeReport}`);

    // TypeScript, strict, against the declarations; wrong uses must be errors.
    writeFileSync(join(project, 'typed.ts'), `import { exp, expArray, selfcheck, selfcheckCount, type SelfcheckResult } from 'math-kernel';
const y: number = exp(1);
const out: Float64Array = expArray(new Float64Array([1]), new Float64Array(1));
const r: SelfcheckResult = selfcheck();
const n: number = selfcheckCount;
// @ts-expect-error a number array is not a Float64Array
expArray([1, 2]);
// @ts-expect-error selfcheck's digest is a string
const d: number = r.digest;
export { y, out, n, d };
`);
    const tsc = join(packageDir, 'node_modules/typescript/bin/tsc');
    execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext',
                                    '--target', 'es2022', 'typed.ts'], { cwd: project, stdio: 'inherit' });
    console.log('consumer, TypeScript: the declarations type-check');

    // A page bundled with esbuild from the installed package, in Chromium.
    writeFileSync(join(project, 'page.mjs'), "import { report } from './usage.mjs';\nwindow.consumerReport = report;\n");
    await esbuild.build({ entryPoints: [join(project, 'page.mjs')], bundle: true, format: 'iife', absWorkingDir: project,
                          outfile: join(project, 'page.js'), logLevel: 'error' });
    writeFileSync(join(project, 'index.html'), '<!doctype html><title>consumer</title><script src="page.js"></script>\n');
    const { launchChromium } = await import('./engines/browsers.mjs');
    const browser = await launchChromium(join(work, 'profile'));
    try {
        const page = await browser.newPage();
        await page.goto(pathToFileURL(join(project, 'index.html')).href);
        const pageReport = await page.evaluate(() => window.consumerReport);
        assert.equal(pageReport, expected, 'Chromium page');
        console.log(`consumer, Chromium page bundled with esbuild: ${pageReport}`);
    } finally {
        await browser.close();
    }
    console.log('consumer: passed');
} finally {
    rmSync(work, { recursive: true, force: true });
}
