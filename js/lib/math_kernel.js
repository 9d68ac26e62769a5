// SPDX-License-Identifier: MIT
// math-kernel: the library's e^x, compiled to WebAssembly, with the same bits
// in every engine. The WebAssembly module's bytes are embedded in the
// package (dist/module.js), so there is no file to fetch or to configure in
// a bundler.
//
// Loading: in Node, in workers and in the engines' shells, importing this
// module compiles and instantiates the WebAssembly module synchronously, and
// exp and expArray work at once. A browser's main thread may not compile a
// module of more than 4 KiB synchronously (Chromium refuses it), and this
// one is larger, so there the functions throw until the promise of init()
// has resolved; init() compiles asynchronously. init() works everywhere
// (elsewhere it resolves at once), so code for every platform can await it.
import { moduleBase64, nearestStreamDigest } from '../dist/module.js';

function decodeBase64(text) {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    const values = new Uint8Array(128);
    for (let i = 0; i < alphabet.length; ++i) values[alphabet.charCodeAt(i)] = i;
    const digits = text.replace(/=+$/, '');
    const out = new Uint8Array(Math.floor((digits.length * 3) / 4));
    let bits = 0, count = 0, n = 0;
    for (let i = 0; i < digits.length; ++i) {
        bits = (bits << 6) | values[digits.charCodeAt(i)];
        count += 6;
        if (count >= 8) {
            count -= 8;
            out[n++] = (bits >>> count) & 0xff;
        }
    }
    return out;
}

function notReady(name) {
    return () => {
        throw new Error(`math-kernel: ${name}() was called before init() resolved. On a browser's main thread the ` +
                        'WebAssembly module is compiled asynchronously: call and await init() first.');
    };
}

/**
 * e^x, the library's bits. The argument is converted as Math functions
 * convert theirs (Number(x)); a BigInt is a TypeError. For a NaN argument
 * the result is a NaN whose bits are the engine's.
 */
export let exp = notReady('exp');

let wasm;   // the module's exports, once instantiated
let block;  // its one buffer, as binary64 values
function instantiated(instance) {
    wasm = instance.exports;
    // The module allocates nothing, so its memory never grows and the view stays valid.
    block = new Float64Array(wasm.memory.buffer, wasm.array_buffer(), wasm.array_block());
    exp = wasm.exp;
}

// A browser's main thread has a document; workers, Node and shells do not.
const mainThreadOfBrowser = typeof document !== 'undefined' && typeof window !== 'undefined';
if (!mainThreadOfBrowser) {
    instantiated(new WebAssembly.Instance(new WebAssembly.Module(decodeBase64(moduleBase64)), {}));
}

let initialising;
/**
 * Compiles and instantiates the WebAssembly module asynchronously, once;
 * resolves when exp, expArray and the others can be called. Needed on a
 * browser's main thread only; elsewhere the import has done it already.
 */
export function init() {
    initialising ??= wasm !== undefined
        ? Promise.resolve()
        : WebAssembly.instantiate(decodeBase64(moduleBase64), {}).then(({ instance }) => {
            if (wasm === undefined) instantiated(instance);
        });
    return initialising;
}

function requireModule(name) {
    if (wasm === undefined) notReady(name)();
}

// The typed arrays' own accessors, read once: a Float64Array subclass, or an
// array of another realm (another frame's or worker's), may shadow them or
// fail instanceof, but these read the array's internal slots.
const typedArrayPrototype = Object.getPrototypeOf(Int8Array.prototype);
const typedArrayGetter = (name) => Object.getOwnPropertyDescriptor(typedArrayPrototype, name).get;
const typedArrayTag = typedArrayGetter(Symbol.toStringTag);
const typedArrayLength = typedArrayGetter('length');
const typedArrayBuffer = typedArrayGetter('buffer');
const typedArrayByteOffset = typedArrayGetter('byteOffset');
// ArrayBuffer's byteLength accessor refuses a SharedArrayBuffer, of any realm.
const arrayBufferByteLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;

function isFloat64Array(value) {
    return typedArrayTag.call(value) === 'Float64Array';
}

function isShared(buffer) {
    try {
        arrayBufferByteLength.call(buffer);
        return false;
    } catch {
        return true;
    }
}

function describe(value) {
    if (value === null) return 'null';
    if (typeof value !== 'object') return typeof value;
    return value.constructor?.name ?? 'object';
}

/**
 * output[i] = exp(input[i]) for every i, bit for bit as exp gives, with every
 * NaN written as 0x7FF8000000000000. Without `output`, a new array; with it,
 * `output` itself, which may be `input` (in place) and may overlap it, also
 * through another SharedArrayBuffer object over the same memory.
 */
export function expArray(input, output) {
    if (!isFloat64Array(input)) {
        throw new TypeError(`expArray: input must be a Float64Array, not ${describe(input)}`);
    }
    requireModule('expArray');
    const length = typedArrayLength.call(input);
    if (output === undefined) {
        output = new Float64Array(length);
    } else if (!isFloat64Array(output)) {
        throw new TypeError(`expArray: output must be a Float64Array, not ${describe(output)}`);
    } else if (typedArrayLength.call(output) !== length) {
        throw new RangeError(`expArray: output has ${typedArrayLength.call(output)} elements, input ${length}`);
    }
    let inputBuffer = typedArrayBuffer.call(input), inputOffset = typedArrayByteOffset.call(input);
    const outputBuffer = typedArrayBuffer.call(output), outputOffset = typedArrayByteOffset.call(output);
    // Arrays that share memory at different offsets: later blocks of input
    // would be read after earlier blocks of output overwrote them, so the
    // input is copied first. Within one buffer object the ranges tell; two
    // SharedArrayBuffer objects (a worker that received one buffer twice)
    // may be the same memory, which nothing can tell without writing to it,
    // so the input is copied unless both views start at the same address of
    // the same object. An ArrayBuffer never shares memory with another.
    const sameStart = inputBuffer === outputBuffer && inputOffset === outputOffset;
    const overlap = inputBuffer === outputBuffer
        ? outputOffset < inputOffset + 8 * length && inputOffset < outputOffset + 8 * length
        : isShared(inputBuffer) && isShared(outputBuffer);
    if (length > 0 && !sameStart && overlap) {
        const copy = new Float64Array(length);
        copy.set(new Float64Array(inputBuffer, inputOffset, length));
        inputBuffer = copy.buffer;
        inputOffset = 0;
    }
    // The views of each block are made here, on the arrays' buffers, never
    // through the arguments' own constructors or methods. set() between
    // arrays of one type copies bytes, so NaN payloads are neither read nor
    // written as numbers on the way in or out.
    const capacity = block.length;
    for (let first = 0; first < length; first += capacity) {
        const count = Math.min(capacity, length - first);
        block.set(new Float64Array(inputBuffer, inputOffset + 8 * first, count));
        wasm.exp_array(count);
        new Float64Array(outputBuffer, outputOffset + 8 * first, count)
            .set(count === capacity ? block : new Float64Array(block.buffer, block.byteOffset, count));
    }
    return output;
}

/**
 * Arguments [first, first + count) of the library's reproducibility stream
 * (verification/argument_stream.h), computed by the WebAssembly module from
 * the C++ definition itself, as a Float64Array. The encodings are copied as
 * bytes, so NaN payloads arrive intact.
 */
export function streamArguments(first, count) {
    if (!Number.isSafeInteger(first) || first < 0 || !Number.isSafeInteger(count) || count < 0 ||
        first + count > Number.MAX_SAFE_INTEGER) {
        throw new RangeError(`streamArguments: first (${first}) and count (${count}) must be integers from 0 with ` +
                             'first + count at most 2^53 - 1');
    }
    requireModule('streamArguments');
    const out = new Float64Array(count);
    const capacity = block.length;
    for (let done = 0; done < count; done += capacity) {
        const n = Math.min(capacity, count - done);
        wasm.stream_arguments(first + done, n);
        out.set(n === capacity ? block : new Float64Array(block.buffer, block.byteOffset, n), done);
    }
    return out;
}

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// The little-endian bytes of a Float64Array, the stream's byte order.
function littleEndianBytes(values) {
    const bytes = new Uint8Array(values.buffer, values.byteOffset, values.byteLength);
    if (littleEndian) return bytes;
    const swapped = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) swapped[i] = bytes[i ^ 7];
    return swapped;
}

/** The number of arguments selfcheck() evaluates. */
export const selfcheckCount = 1000000;

/**
 * The bytes of the library's result stream for arguments [0, count): each
 * result of expArray, little-endian, every NaN 0x7FF8000000000000. What
 * selfcheck() hashes; for an engine without Web Crypto, to hash otherwise.
 */
export function streamResults(count = selfcheckCount) {
    return littleEndianBytes(expArray(streamArguments(0, count)));
}

/**
 * Evaluates the library's reproducibility stream (10^6 arguments) with
 * expArray and compares the SHA-256 of the results with the digest the
 * library documents for round-to-nearest. Returns a promise: the hash is
 * the platform's Web Crypto (crypto.subtle, in browsers, workers and Node
 * 19 and later; node:crypto's webcrypto in Node 18, such as Debian 12's),
 * which is asynchronous. A few hundred milliseconds.
 */
export async function selfcheck() {
    let subtle = globalThis.crypto?.subtle;
    if (subtle === undefined && typeof globalThis.process?.versions?.node === 'string') {
        // Named through a variable, so that a bundler for the browser leaves
        // this Node-only import alone.
        const nodeCrypto = 'node:crypto';
        subtle = (await import(nodeCrypto)).webcrypto?.subtle;
    }
    if (typeof subtle?.digest !== 'function') {
        throw new Error('math-kernel: selfcheck() needs Web Crypto (crypto.subtle.digest) for SHA-256, which this ' +
                        'engine does not have (a page outside a secure context, or a shell): hash streamResults() ' +
                        'with a SHA-256 of your own and compare it with expectedDigest');
    }
    await init();
    const hash = new Uint8Array(await subtle.digest('SHA-256', streamResults(selfcheckCount)));
    const digest = Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
    return { ok: digest === nearestStreamDigest, digest, expected: nearestStreamDigest };
}
/** The SHA-256 the library documents for the stream's first selfcheckCount results, round to nearest. */
export const expectedDigest = nearestStreamDigest;
