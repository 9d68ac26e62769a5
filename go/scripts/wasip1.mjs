// SPDX-License-Identifier: MIT
// Runs a GOOS=wasip1 WebAssembly program in Node's WASI, with the host's
// file system preopened at / and the current folder as the program's
// (Go's wasip1 port takes it from PWD), for go/scripts/row.
// Usage: node wasip1.mjs PROGRAM.wasm [ARGUMENT...]
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
if (!program) {
    console.error('wasip1.mjs: name a WebAssembly program');
    process.exit(2);
}
const wasi = new WASI({
    version: 'preview1',
    args: [program, ...args],
    env: { ...process.env, PWD: process.cwd() },
    preopens: { '/': '/' },
    returnOnExit: true,
});
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exit(wasi.start(instance));
