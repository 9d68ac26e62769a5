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

// Float64Array from any realm (another frame's or worker's too), which
// instanceof would refuse: the typed arrays' own toStringTag getter.
const typedArrayTag = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Int8Array.prototype), Symbol.toStringTag).get;
function isFloat64Array(value) {
    return typedArrayTag.call(value) === 'Float64Array';
}

function describe(value) {
    if (value === null) return 'null';
    if (typeof value !== 'object') return typeof value;
    return value.constructor?.name ?? 'object';
}

/**
 * output[i] = exp(input[i]) for every i, bit for bit as exp gives, with every
 * NaN written as 0x7FF8000000000000. Without `output`, a new array; with it,
 * `output` itself, which may be `input` (in place) and may overlap it.
 */
export function expArray(input, output) {
    if (!isFloat64Array(input)) {
        throw new TypeError(`expArray: input must be a Float64Array, not ${describe(input)}`);
    }
    if (output === undefined) {
        output = new Float64Array(input.length);
    } else if (!isFloat64Array(output)) {
        throw new TypeError(`expArray: output must be a Float64Array, not ${describe(output)}`);
    } else if (output.length !== input.length) {
        throw new RangeError(`expArray: output has ${output.length} elements, input ${input.length}`);
    }
    // Arrays that share memory at different offsets: later blocks of input
    // would be read after earlier blocks of output overwrote them.
    let source = input;
    if (output.buffer === input.buffer && output.byteOffset !== input.byteOffset &&
        output.byteOffset < input.byteOffset + input.byteLength &&
        input.byteOffset < output.byteOffset + output.byteLength) {
        source = input.slice();
    }
    // set() between arrays of one type copies bytes, so NaN payloads are
    // neither read nor written as numbers on the way in or out.
    const capacity = block.length;
    for (let first = 0; first < source.length; first += capacity) {
        const count = Math.min(capacity, source.length - first);
        block.set(count === source.length ? source : source.subarray(first, first + count));
        wasm.exp_array(count);
        output.set(count === capacity ? block : block.subarray(0, count), first);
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
