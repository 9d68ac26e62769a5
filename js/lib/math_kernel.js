// math-kernel: the library's e^x, compiled to WebAssembly, with the same bits
// in every engine. Importing this module instantiates the WebAssembly module
// synchronously from bytes embedded in the package, so it works unchanged in
// Node, in browsers, in shells and after bundling, with no init() to await
// and no file to fetch.
import { moduleBase64, nearestStreamDigest } from '../dist/module.js';
import { sha256Hex } from './sha256.js';
import { littleEndian, streamArguments } from './argument_stream.js';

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

const wasm = new WebAssembly.Instance(new WebAssembly.Module(decodeBase64(moduleBase64)), {}).exports;
// The module allocates nothing, so its memory never grows and the view stays valid.
const block = new Float64Array(wasm.memory.buffer, wasm.array_buffer(), wasm.array_block());

/**
 * e^x, the library's bits. The argument is converted as Math functions
 * convert theirs (Number(x)); a BigInt is a TypeError. For a NaN argument
 * the result is a NaN whose bits are the engine's.
 */
export const exp = wasm.exp;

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
 * Evaluates the library's reproducibility stream (10^6 arguments) with
 * expArray and compares the SHA-256 of the results with the digest the
 * library documents for round-to-nearest. A few hundred milliseconds.
 */
export function selfcheck() {
    const digest = sha256Hex(littleEndianBytes(expArray(streamArguments(0, selfcheckCount))));
    return { ok: digest === nearestStreamDigest, digest, expected: nearestStreamDigest };
}
