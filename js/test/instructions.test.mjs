// SPDX-License-Identifier: MIT
// The module's instructions, as wasm-objdump (Debian's wabt) lists them:
// the batch kernel's SIMD128 is there, and no relaxed-SIMD operation is
// (their fused multiply-add, min/max, truncations and lane selections may
// give other bits in another engine or on another CPU). The check is shown
// to fail on a module that has one, assembled here with wat2wasm.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { moduleBase64 } from '../dist/module.js';

function tool(name, args) {
    try {
        return execFileSync(name, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
    } catch (error) {
        if (error.code === 'ENOENT') throw new Error(`'${name}' is not on PATH (scripts/install-deps js installs wabt)`);
        throw error;
    }
}

// The instruction names of a module's code and how often each occurs.
function instructions(wasmPath) {
    const counts = new Map();
    for (const line of tool('wasm-objdump', ['-d', wasmPath]).split('\n')) {
        const m = /^ *[0-9a-f]+: [0-9a-f ]+\| *([a-z0-9_.]+)/.exec(line);
        if (m) counts.set(m[1], (counts.get(m[1]) ?? 0) + 1);
    }
    return counts;
}

// The relaxed-SIMD operations among them (their names all say "relaxed"),
// and anything the disassembler could not name.
function refused(counts) {
    return [...counts.keys()].filter((name) => /relaxed|unknown/.test(name));
}

const work = mkdtempSync(join(tmpdir(), 'math-kernel-instructions-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

test('the module has the batch kernel\'s SIMD128 and no relaxed-SIMD operation', () => {
    const path = join(work, 'math_kernel.wasm');
    writeFileSync(path, Buffer.from(moduleBase64, 'base64'));
    const counts = instructions(path);
    assert.ok(counts.size > 20, `wasm-objdump listed ${counts.size} kinds of instruction`);
    assert.deepEqual(refused(counts), []);
    // The kernel's arithmetic, two lanes at a time.
    for (const name of ['f64x2.add', 'f64x2.sub', 'f64x2.mul', 'f64x2.div', 'f64x2.trunc', 'i32x4.trunc_sat_f64x2_s_zero']) {
        assert.ok(counts.has(name), `no ${name} in the module`);
    }
});

test('the check finds a relaxed-SIMD operation', () => {
    const wat = join(work, 'relaxed.wat');
    const wasm = join(work, 'relaxed.wasm');
    writeFileSync(wat, `(module (func (export "f") (param v128 v128 v128) (result v128)
        local.get 0 local.get 1 local.get 2 f64x2.relaxed_madd))`);
    tool('wat2wasm', ['--enable-relaxed-simd', wat, '-o', wasm]);
    assert.deepEqual(refused(instructions(wasm)), ['f64x2.relaxed_madd']);
});
