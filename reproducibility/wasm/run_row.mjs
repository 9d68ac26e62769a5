// SPDX-License-Identifier: MIT
// Runs the wasm32 row's module (row_module.wasm) as the two row programs:
//
//   node run_row.mjs <module.wasm> exp_stream --round nearest [--count N]
//   node run_row.mjs <module.wasm> platform_probe --round nearest [--check]
//
// with the command line, exit statuses and output bytes of the native
// exp_stream and platform_probe (reproducibility/row/). Everything the
// output says is computed and formatted by the module; this file only reads
// the command line and stdin, copies bytes into and out of the module's
// memory, and writes them out. It does no arithmetic on the results, so
// what the row measures is WebAssembly's binary64 arithmetic, not
// JavaScript's. The module must import nothing.
//
// WebAssembly has no rounding control: every floating-point instruction
// rounds to nearest. The other directions are refused as a native program
// refuses a direction that fesetround does not accept.
import { readFileSync } from 'node:fs';
import process from 'node:process';
import { Buffer } from 'node:buffer';

const exitUsage = 2;
const exitDirectionRefused = 3;
const directions = ['nearest', 'up', 'down', 'zero'];
const maxCount = 0xFFFFFFFFFFFFFFFFn;  // std::uint64_t, as the native --count

// Error events are also delivered to the write callbacks, which handle them.
process.stdout.on('error', () => {});
process.stderr.on('error', () => {});

// Writes bytes and waits until the stream has taken them, so that at most one
// block is in memory and a closed pipe stops the program at once. Resolves to
// null or the error.
function write(stream, bytes) {
    return new Promise((resolve) => stream.write(bytes, (error) => resolve(error ?? null)));
}

function complain(text) {
    return write(process.stderr, text);
}

// perror's words for the error that matters here.
function describe(error) {
    return error.code === 'EPIPE' ? 'Broken pipe' : error.message;
}

// The native parse_row_options, word for word and message for message.
async function parseRowOptions(args, program, takesCount, takesCheck) {
    const o = { direction: 'nearest', count: 1000000n, check: false };
    for (let i = 0; i < args.length; ++i) {
        const word = args[i];
        const hasValue = i + 1 < args.length;
        if (word === '--round' && hasValue) {
            const name = args[++i];
            if (!directions.includes(name)) {
                await complain(`${program}: unknown rounding direction '${name}' (nearest, up, down, zero)\n`);
                return null;
            }
            o.direction = name;
        } else if (takesCount && word === '--count' && hasValue) {
            // parse_plain_count (count_text.h): decimal digits only, no sign,
            // no blanks, no leading zeros, and the value must fit.
            const text = args[++i];
            if (!/^(0|[1-9][0-9]*)$/.test(text) || BigInt(text) > maxCount) {
                await complain(`${program}: --count needs a non-negative integer, not '${text}'\n`);
                return null;
            }
            o.count = BigInt(text);
        } else if (takesCheck && word === '--check') {
            o.check = true;
        } else {
            await complain(`${program}: unexpected argument '${word}'\nusage: ${program} --round nearest|up|down|zero` +
                           `${takesCount ? ' [--count N]' : ''}${takesCheck ? ' [--check]' : ''}\n`);
            return null;
        }
    }
    return o;
}

function loadModule(path) {
    const module = new WebAssembly.Module(readFileSync(path));
    const imports = WebAssembly.Module.imports(module);
    if (imports.length !== 0) {
        const names = imports.map((i) => `${i.module}.${i.name}`).join(', ');
        throw new Error(`${path} imports ${names}: the row module must import nothing`);
    }
    return new WebAssembly.Instance(module, {}).exports;
}

// A copy of `length` bytes of the module's memory at `address`: the next call
// into the module overwrites its buffers.
function copyOut(exports, address, length) {
    return Buffer.from(new Uint8Array(exports.memory.buffer, address >>> 0, length));
}

async function expStream(exports, o) {
    const block = BigInt(exports.stream_block());
    const buffer = exports.stream_buffer();
    for (let first = 0n; first < o.count; first += block) {
        const n = o.count - first < block ? o.count - first : block;
        const size = exports.fill_stream(first, Number(n));
        const error = await write(process.stdout, copyOut(exports, buffer, size));
        if (error !== null) {
            await complain(`exp_stream: writing the stream: ${describe(error)}\n`);
            return 1;
        }
    }
    return 0;
}

async function probeBuiltInCases(exports) {
    const count = exports.probe_case_count();
    const block = exports.probe_block();
    const buffer = exports.probe_buffer();
    for (let first = 0; first < count; first += block) {
        const size = exports.probe_lines(first, block);
        if (await write(process.stdout, copyOut(exports, buffer, size)) !== null) return 1;
    }
    return 0;
}

// The cases on stdin, cut into the pieces fgets returns into the native
// program's 256-byte array: up to and including a newline, at most 255 bytes.
async function probeCasesFromStdin(exports) {
    const capacity = exports.check_piece_capacity();
    const piece = new Uint8Array(exports.memory.buffer, exports.check_piece() >>> 0, capacity);
    const text = exports.check_text();
    const newline = 0x0A;
    // Lines for stdout are gathered, as the native stdout is block-buffered.
    const pending = [];
    let pendingSize = 0;
    const flush = async () => {
        const error = await write(process.stdout, Buffer.concat(pending, pendingSize));
        pending.length = 0;
        pendingSize = 0;
        return error === null;
    };
    let status = 0;
    const handle = async (bytes) => {
        piece.set(bytes);
        const result = exports.check_line(bytes.length);
        if (result > 0) {
            pending.push(copyOut(exports, text, result));
            pendingSize += result;
            if (pendingSize >= 1 << 16 && !(await flush())) return false;
        } else if (result < 0) {
            await write(process.stderr, copyOut(exports, text, -result));
            status = 1;
        }
        return true;
    };

    let carry = Buffer.alloc(0);
    for await (const chunk of process.stdin) {
        let data = carry.length === 0 ? chunk : Buffer.concat([carry, chunk]);
        for (;;) {
            const end = data.indexOf(newline);
            let length;
            if (end !== -1 && end < capacity) length = end + 1;
            else if (data.length >= capacity) length = capacity;
            else break;
            if (!(await handle(data.subarray(0, length)))) return 1;
            data = data.subarray(length);
        }
        carry = Buffer.from(data);
    }
    if (carry.length > 0 && !(await handle(carry))) return 1;
    if (pendingSize > 0 && !(await flush())) return 1;
    return status;
}

async function main(argv) {
    const [modulePath, program, ...args] = argv;
    if (modulePath === undefined || program === undefined) {
        await complain('usage: node run_row.mjs <module.wasm> exp_stream|platform_probe --round nearest|up|down|zero ...\n');
        return exitUsage;
    }
    if (program !== 'exp_stream' && program !== 'platform_probe') {
        await complain(`run_row.mjs: unknown program '${program}' (exp_stream, platform_probe)\n`);
        return exitUsage;
    }
    const isStream = program === 'exp_stream';
    const o = await parseRowOptions(args, program, isStream, !isStream);
    if (o === null) return exitUsage;
    if (o.direction !== 'nearest') {
        await complain(`${program}: the platform does not offer rounding direction '${o.direction}': ` +
                       'WebAssembly has no rounding control\n');
        return exitDirectionRefused;
    }
    let exports;
    try {
        exports = loadModule(modulePath);
    } catch (error) {
        await complain(`run_row.mjs: ${error.message}\n`);
        return 1;
    }
    if (isStream) return expStream(exports, o);
    return o.check ? probeCasesFromStdin(exports) : probeBuiltInCases(exports);
}

process.exitCode = await main(process.argv.slice(2));
