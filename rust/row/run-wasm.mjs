// SPDX-License-Identifier: MIT
// Runs the crate's WebAssembly builds in Node:
//
//   node run-wasm.mjs FILE.wasm [ARGUMENTS...]
//
// A wasm32-wasip1 module (a test binary or exp_stream_digest) runs as a
// program under node:wasi with the arguments, and its exit status is this
// script's. A wasm32-unknown-unknown build of the row library (it imports
// nothing and exports math_kernel_stream_digest) takes the row's arguments,
// --round nearest (WebAssembly has no other direction) and an optional
// --count N, and prints the digest as exp_stream_digest does. Exit status 2
// for a usage error.
import { readFileSync } from 'node:fs';
import process from 'node:process';

function fail(message) {
    console.error(`run-wasm.mjs: ${message}`);
    process.exit(2);
}

const [file, ...args] = process.argv.slice(2);
if (!file) fail('usage: node run-wasm.mjs FILE.wasm [ARGUMENTS...]');
let module;
try {
    module = await WebAssembly.compile(readFileSync(file));
} catch (e) {
    fail(`${file}: ${e.message}`);
}
const imports = WebAssembly.Module.imports(module);

if (imports.some((i) => i.module === 'wasi_snapshot_preview1')) {
    const { WASI } = await import('node:wasi');
    const wasi = new WASI({ version: 'preview1', args: [file, ...args], env: {}, returnOnExit: true });
    const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
    process.exitCode = wasi.start(instance);
} else {
    if (imports.length !== 0) fail(`${file} imports ${imports.map((i) => `${i.module}.${i.name}`).join(', ')}`);
    let round = null;
    let count = 1000000n;
    for (let i = 0; i < args.length; i += 2) {
        const [option, value] = [args[i], args[i + 1]];
        if (value === undefined) fail(`${option} needs a value`);
        if (option === '--round') round = value;
        else if (option === '--count' && /^[0-9]+$/.test(value)) count = BigInt(value);
        else fail(`unknown argument or bad value: ${option} ${value}`);
    }
    if (round !== 'nearest') fail(`WebAssembly rounds to nearest only, not ${JSON.stringify(round)}`);
    const instance = await WebAssembly.instantiate(module, {});
    const address = instance.exports.math_kernel_stream_digest(count);
    const digest = Buffer.from(instance.exports.memory.buffer, address, 64).toString('latin1');
    console.log(`${digest}  rust nearest`);
}
