// SPDX-License-Identifier: MIT
// The engine checks as one script for engines without file access or
// modules: the runner bundles this with the two data files as text and
// calls mathKernelEngineChecks() in the engine, which returns a promise.
// The shells have no Web Crypto; for them the checks hash with
// @noble/hashes (an audited SHA-256 without dependencies, a dev dependency
// of the tests only, never of the package).
//
// On a browser's main thread the package is loaded both ways: the checks
// run after init(), exp called before it must throw the package's error,
// and a worker (worker_entry.js, whose bundle the runner passes in as
// mathKernelWorkerSource) computes the stream's digest by the import alone.
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import directedCasesCsv from '../../../tests/data/exp_directed_cases.csv';
import digestsText from '../../../reproducibility/expected_digests.txt';
import { exp } from '../../lib/math_kernel.js';
import { runEngineChecks } from '../engine_checks.js';

const sha256Hex = (bytes) => bytesToHex(sha256(bytes));

const mainThreadOfBrowser = typeof document !== 'undefined';
let beforeInit = 'no error';
if (mainThreadOfBrowser) {
    try {
        exp(1);
    } catch (error) {
        beforeInit = error.message;
    }
}

async function loadingChecks(expected, lines, failures) {
    if (/exp\(\) was called before init\(\) resolved/.test(beforeInit)) {
        lines.push('main thread: exp before init() throws the package\'s error');
    } else {
        failures.push(`main thread: exp before init() gave ${beforeInit}, not the package's error`);
    }
    const url = URL.createObjectURL(new Blob([globalThis.mathKernelWorkerSource], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const report = await new Promise((resolve, reject) => {
        worker.onmessage = (m) => resolve(m.data);
        worker.onerror = (e) => reject(new Error(`the worker failed: ${e.message}`));
    });
    worker.terminate();
    lines.push(`worker, without init(): exp(1) = 0x${report.exp1}, stream digest through expArray ${report.digest}`);
    if (report.exp1 !== '4005bf0a8b14576a') failures.push(`worker: exp(1) = 0x${report.exp1}`);
    if (report.digest !== expected) failures.push(`worker: stream digest ${report.digest}, documented ${expected}`);
}

globalThis.mathKernelEngineChecks = () =>
    runEngineChecks({ directedCasesCsv, digestsText, sha256Hex, moreChecks: mainThreadOfBrowser ? loadingChecks : undefined });
