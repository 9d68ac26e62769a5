// SPDX-License-Identifier: MIT
// The package under Node's test runner: the engine checks, then what only
// Node can check or what needs no other engine (argument errors, arrays
// across the module's block, overlapping arrays, shared memory and workers,
// NaN bits, the module's imports and exports, the stream, the version).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { Worker } from 'node:worker_threads';

import { exp, expArray, expectedDigest, init, selfcheck, streamArguments, streamResults } from '../lib/math_kernel.js';
import { moduleBase64 } from '../dist/module.js';
import { runEngineChecks } from './engine_checks.js';

const repositoryFile = (path) => readFileSync(new URL(`../../${path}`, import.meta.url), 'utf8');
const bits = (doubles) => new BigUint64Array(doubles.buffer, doubles.byteOffset, doubles.length);
const doubles = (encodings) => new Float64Array(new BigUint64Array(encodings).buffer);

test('stream digest and directed cases, as in every engine', async () => {
    const { lines, failures } = await runEngineChecks({
        directedCasesCsv: repositoryFile('tests/data/exp_directed_cases.csv'),
        digestsText: repositoryFile('reproducibility/expected_digests.txt'),
    });
    assert.deepEqual(failures, [], lines.join('\n'));
});

test('expArray refuses what is not a Float64Array of the input length', () => {
    const two = new Float64Array(2);
    const cases = [
        [[1, 2], undefined, TypeError, /input must be a Float64Array, not Array/],
        [new Float32Array(2), undefined, TypeError, /input must be a Float64Array, not Float32Array/],
        [new BigUint64Array(2), undefined, TypeError, /input must be a Float64Array/],
        [undefined, undefined, TypeError, /input must be a Float64Array, not undefined/],
        [{ length: 2, buffer: new ArrayBuffer(16) }, undefined, TypeError, /input must be a Float64Array, not Object/],
        [two, [0, 0], TypeError, /output must be a Float64Array, not Array/],
        [two, null, TypeError, /output must be a Float64Array, not null/],
        [two, new Float64Array(3), RangeError, /output has 3 elements, input 2/],
        [two, new Float64Array(0), RangeError, /output has 0 elements, input 2/],
    ];
    for (const [input, output, type, message] of cases) {
        assert.throws(() => expArray(input, output), (e) => e instanceof type && message.test(e.message),
                      `${String(input)} -> ${String(output)}`);
    }
});

test('expArray gives exp\'s bits over several blocks, into any output, in place and overlapping', () => {
    // Three blocks of the module's buffer and a partial one, so that every
    // copy in and out is met.
    const n = 3 * 8192 + 7;
    const args = streamArguments(5000, n);
    const expected = new Float64Array(n);
    for (let i = 0; i < n; ++i) expected[i] = exp(args[i]);
    const want = bits(expected).map((b) => ((b & 0x7FFFFFFFFFFFFFFFn) > 0x7FF0000000000000n ? 0x7FF8000000000000n : b));

    assert.deepEqual(bits(expArray(args)), want, 'new output');
    const inPlace = args.slice();
    assert.equal(expArray(inPlace, inPlace), inPlace);
    assert.deepEqual(bits(inPlace), want, 'in place');

    // An output inside a larger array: nothing around it is written.
    const padded = new Float64Array(n + 2).fill(-1);
    const inside = padded.subarray(1, n + 1);
    assert.equal(expArray(args, inside), inside);
    assert.deepEqual(bits(inside), want, 'subarray output');
    assert.deepEqual([padded[0], padded[n + 1]], [-1, -1], 'elements around the output');

    // Views of one buffer one element apart, both ways round.
    for (const [from, to] of [[0, 1], [1, 0]]) {
        const shared = new Float64Array(n + 1);
        const input = shared.subarray(from, from + n);
        input.set(args);
        expArray(input, shared.subarray(to, to + n));
        assert.deepEqual(bits(shared.subarray(to, to + n)), want, `input at ${from}, output at ${to}`);
    }
    assert.equal(expArray(new Float64Array(0)).length, 0);
});

// exp's bits for `args`, with the canonical NaN expArray writes.
function expected(args) {
    const results = new Float64Array(args.length);
    for (let i = 0; i < args.length; ++i) results[i] = exp(args[i]);
    return bits(results).map((b) => ((b & 0x7FFFFFFFFFFFFFFFn) > 0x7FF0000000000000n ? 0x7FF8000000000000n : b));
}

test('expArray over two SharedArrayBuffer objects of one memory', () => {
    // structuredClone gives another SharedArrayBuffer object over the same
    // memory, as a worker gets one from each message that carries it.
    const n = 3 * 8192 + 7;
    const args = streamArguments(40000, n);
    const want = expected(args);
    for (const [from, to] of [[0, 1], [1, 0], [0, 0], [5, 2]]) {
        const shared = new SharedArrayBuffer(8 * (n + 5));
        const other = structuredClone(shared);
        assert.notEqual(other, shared);
        new Float64Array(shared, 8 * from, n).set(args);
        const output = new Float64Array(other, 8 * to, n);
        assert.equal(expArray(new Float64Array(shared, 8 * from, n), output), output);
        assert.deepEqual(bits(output), want, `input at ${from}, output at ${to} of another object`);
    }
});

test('expArray over a Float64Array subclass', () => {
    const n = 2 * 8192 + 5;
    const args = streamArguments(70000, n);
    const want = expected(args);
    // A subclass whose constructor takes other arguments, and that shadows
    // what the wrapper reads: expArray uses none of it.
    class Tagged extends Float64Array {
        constructor(tag, values) {
            super(values);
            this.tag = tag;
        }
        get length() { return 1; }
        subarray() { throw new Error('subarray called'); }
        slice() { throw new Error('slice called'); }
        set() { throw new Error('set called'); }
    }
    const whole = (array) => bits(new Float64Array(array.buffer, array.byteOffset, n));
    const input = new Tagged('in', args);
    const output = new Tagged('out', n);
    assert.equal(expArray(input, output), output);
    assert.deepEqual(whole(output), want, 'subclass output');
    assert.deepEqual(bits(expArray(input)), want, 'subclass input, new output');
    const overlapped = new Tagged('both', n + 1);
    Float64Array.prototype.set.call(overlapped, args, 1);
    const shifted = new Float64Array(overlapped.buffer, 0, n);
    expArray(new Float64Array(overlapped.buffer, 8, n), shifted);
    assert.deepEqual(bits(shifted), want, 'overlapping views of a subclass\'s buffer');
});

test('workers share one buffer: each gets it in two messages, and all write one array', async () => {
    // The shared memory holds the arguments, then room for the results one
    // element later, so that results written through one object are read as
    // arguments through the other unless expArray copies them.
    const n = 4 * 8192 + 3;
    const workers = 3;
    const args = streamArguments(90000, workers * n);
    const shared = new SharedArrayBuffer(8 * (workers * n + 1));
    new Float64Array(shared, 0, workers * n).set(args);
    const source = `
        const { parentPort } = require('node:worker_threads');
        let first;
        parentPort.on('message', async (m) => {
            if (first === undefined) { first = m; return; }
            const { expArray } = await import(m.module);
            // Two objects over one memory, as the worker received them.
            const input = new Float64Array(first.buffer, 8 * m.offset, m.count);
            const output = new Float64Array(m.buffer, 8 * (m.offset + 1), m.count);
            parentPort.postMessage(first.buffer === m.buffer);
            expArray(input, output);
            parentPort.postMessage('done');
        });`;
    const module = new URL('../lib/math_kernel.js', import.meta.url).href;
    // The workers in turn, from the last part to the first, so that each
    // writes only into its own part and the first element of the next,
    // already done.
    for (let w = workers - 1; w >= 0; --w) {
        const worker = new Worker(source, { eval: true });
        try {
            const replies = [];
            const finished = new Promise((resolve, reject) => {
                worker.on('message', (m) => (m === 'done' ? resolve() : replies.push(m)));
                worker.on('error', reject);
            });
            worker.postMessage({ buffer: shared });
            worker.postMessage({ buffer: shared, offset: w * n, count: n, module });
            await finished;
            assert.deepEqual(replies, [false], 'the worker got two objects');
        } finally {
            await worker.terminate();
        }
    }
    const got = new Float64Array(shared, 8, workers * n);
    const want = expected(args);
    assert.deepEqual(bits(got), want, 'every result, as exp gives');
});

test('workers evaluate parts of one shared buffer at the same time, in place', async () => {
    const parts = 4, n = 2 * 8192 + 11;
    const args = streamArguments(200000, parts * n);
    const shared = new SharedArrayBuffer(8 * parts * n);
    new Float64Array(shared).set(args);
    const source = `
        const { parentPort, workerData: { buffer, offset, count, module } } = require('node:worker_threads');
        import(module).then(({ expArray }) => {
            const part = new Float64Array(buffer, 8 * offset, count);
            expArray(part, part);
            parentPort.postMessage('done');
        });`;
    const module = new URL('../lib/math_kernel.js', import.meta.url).href;
    const running = [];
    for (let p = 0; p < parts; ++p) {
        const worker = new Worker(source, { eval: true, workerData: { buffer: shared, offset: p * n, count: n, module } });
        running.push(new Promise((resolve, reject) => {
            worker.on('message', () => worker.terminate().then(resolve));
            worker.on('error', reject);
        }));
    }
    await Promise.all(running);
    assert.deepEqual(bits(new Float64Array(shared)), expected(args));
});

test('expArray takes a Float64Array of another realm', () => {
    const other = runInNewContext('new Float64Array([1, -720])');
    assert.equal(other instanceof Float64Array, false);
    assert.deepEqual([...bits(expArray(other))], [0x4005BF0A8B14576An, 0x0000000993B4DC95n]);
});

test('every NaN expArray writes is 0x7FF8000000000000, and exp gives a NaN', () => {
    const nans = [0x7FF8000000000000n, 0xFFF8000000000000n, 0x7FF0000000000001n, 0xFFF0000000000001n,
                  0x7FF4000000000000n, 0x7FFFFFFFFFFFFFFFn, 0xFFFFFFFFFFFFFFFFn, 0x7FF8000000000001n];
    const out = expArray(doubles(nans));
    assert.deepEqual([...bits(out)], nans.map(() => 0x7FF8000000000000n));
    for (const x of doubles(nans)) assert.ok(Number.isNaN(exp(x)));
});

test('the WebAssembly module imports nothing and exports only the routine, the loop and the stream', () => {
    const module = new WebAssembly.Module(Buffer.from(moduleBase64, 'base64'));
    assert.deepEqual(WebAssembly.Module.imports(module), []);
    assert.deepEqual(WebAssembly.Module.exports(module).map((e) => `${e.kind} ${e.name}`).sort(),
                     ['function array_block', 'function array_buffer', 'function exp', 'function exp_array',
                      'function stream_arguments', 'memory memory']);
});

test('the stream from the module, its results and selfcheck with the platform\'s SHA-256', async () => {
    // Across the module's block, from an offset, and as the prefix of a
    // longer run: argument i is a function of i alone.
    const whole = streamArguments(0, 3 * 8192 + 9);
    assert.deepEqual(bits(streamArguments(8000, 9000)), bits(whole.subarray(8000, 17000)));
    assert.deepEqual(bits(streamArguments(0, 5)), bits(whole.subarray(0, 5)));
    assert.equal(streamArguments(2 ** 53 - 2, 1).length, 1);
    for (const [first, count] of [[-1, 1], [0.5, 1], [0, -1], [0, 1.5], [2 ** 53 - 1, 1], [NaN, 1], ['0', 1]]) {
        assert.throws(() => streamArguments(first, count), RangeError, `streamArguments(${first}, ${count})`);
    }
    // selfcheck() hashes streamResults() with Web Crypto: node:crypto agrees.
    assert.equal(createHash('sha256').update(streamResults()).digest('hex'), expectedDigest);
    assert.deepEqual(await selfcheck(), { ok: true, digest: expectedDigest, expected: expectedDigest });
    await init();  // resolves at once: Node compiled the module at the import
    const { subtle } = globalThis.crypto;
    try {
        Object.defineProperty(globalThis.crypto, 'subtle', { value: undefined, configurable: true });
        await assert.rejects(selfcheck(), /selfcheck\(\) needs Web Crypto \(crypto.subtle.digest\)/);
    } finally {
        Object.defineProperty(globalThis.crypto, 'subtle', { value: subtle, configurable: true });
    }
});

test('package.json has the C library\'s version', () => {
    const cmakeVersion = repositoryFile('CMakeLists.txt').match(/project\(\s*math_kernel\s+VERSION\s+([0-9.]+)/)?.[1];
    assert.ok(cmakeVersion, 'no project(math_kernel VERSION ...) in CMakeLists.txt');
    assert.equal(JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')).version, cmakeVersion);
});
