// SPDX-License-Identifier: MIT
// One run of the package's benchmark in Node and in headless Chromium, next
// to the native library's scalar loop and batch call measured in the same
// run by the native batch benchmark, as one table of ns per element.
//   node bench/run.mjs <exp_batch_benchmark> [repetitions]
// scripts/bench-js builds the native benchmark and pins all of this to one core.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir, cpus } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import process from 'node:process';
import * as esbuild from 'esbuild';
import { runBenchmarks } from './bench.js';
import { launchChromium } from '../test/engines/browsers.mjs';

const [nativeBenchmark, repetitionsText = '9'] = process.argv.slice(2);
if (nativeBenchmark === undefined || !/^[1-9][0-9]*$/.test(repetitionsText)) {
    console.error('usage: node bench/run.mjs <exp_batch_benchmark> [repetitions]');
    process.exit(2);
}
const repetitions = Number(repetitionsText);
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'math-kernel-bench-'));
const figures = new Map();  // "array/candidate" -> ns per element

try {
    // The native scalar loop and batch (the instruction set chosen at run time).
    const json = join(work, 'native.json');
    execFileSync(nativeBenchmark, ['--benchmark_filter=^batch/(general|unit)_1e6/(math_kernel_loop|batch_dispatch)$',
        `--benchmark_repetitions=${repetitions}`, '--benchmark_min_time=0.2', '--benchmark_report_aggregates_only=true',
        '--benchmark_enable_random_interleaving=true', `--benchmark_out=${json}`, '--benchmark_out_format=json'],
        { stdio: 'pipe' });
    for (const array of ['general', 'unit']) {  // the table's order
        for (const name of ['__ieee754_exp loop', '__ieee754_exp_batch']) figures.set(`${array}/native ${name}`, NaN);
    }
    for (const b of JSON.parse(readFileSync(json, 'utf8')).benchmarks) {
        if (b.aggregate_name !== 'median') continue;
        const [, array, candidate] = b.name.match(/^batch\/(\w+)_1e6\/(\w+)_median$/);
        figures.set(`${array}/native ${candidate === 'math_kernel_loop' ? '__ieee754_exp loop' : '__ieee754_exp_batch'}`, b['ns/elem']);
    }

    for (const r of await runBenchmarks(() => performance.now(), { repetitions })) {
        const [array, candidate] = r.name.split('/');
        figures.set(`${array}/Node ${process.version} ${candidate}`, r.nsPerElement);
    }

    const script = (await esbuild.build({ entryPoints: [join(here, 'entry.js')], bundle: true, write: false,
                                          format: 'iife', logLevel: 'error' })).outputFiles[0].text;
    const browser = await launchChromium(join(work, 'profile'));
    try {
        const version = (await browser.version()).replace(/^(Headless)?Chrome\//, 'Chromium ');
        const page = await browser.newPage();
        await page.goto('about:blank');
        await page.addScriptTag({ content: script });
        for (const r of await page.evaluate((n) => mathKernelBenchmarks({ repetitions: n }), repetitions)) {
            const [array, candidate] = r.name.split('/');
            figures.set(`${array}/${version} ${candidate}`, r.nsPerElement);
        }
    } finally {
        await browser.close();
    }
} finally {
    rmSync(work, { recursive: true, force: true });
}

console.log(`${cpus()[0].model}, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, medians of ${repetitions}, 10^6 elements`);
for (const array of ['general', 'unit']) {
    const loop = figures.get(`${array}/native __ieee754_exp loop`);
    console.log(`\n${array}:\n| | ns per element | / native scalar loop |\n|---|---:|---:|`);
    for (const [key, ns] of figures) {
        if (!key.startsWith(`${array}/`)) continue;
        console.log(`| ${key.slice(array.length + 1)} | ${ns.toFixed(2)} | ${(ns / loop).toFixed(2)} |`);
    }
}
console.log('');
for (const array of ['general', 'unit']) {
    const ratio = figures.get(`${array}/Node ${process.version} expArray`) / figures.get(`${array}/native __ieee754_exp loop`);
    console.log(`goal, expArray in Node at most 0.5x the native scalar loop (${array}): ${ratio.toFixed(2)}x, ` +
                `${ratio <= 0.5 ? 'met' : 'not met'}`);
}
