// SPDX-License-Identifier: MIT
/**
 * e^x with the math_kernel library's bits: the same result for the same
 * argument in every engine. In Node, in workers and in shells the module's
 * WebAssembly code is compiled when it is imported; on a browser's main
 * thread await init() first (the functions throw until it has resolved).
 *
 * For a NaN argument the result is a NaN whose bits are the engine's.
 */
export declare function exp(x: number): number;

/**
 * Compiles and instantiates the WebAssembly module asynchronously, once.
 * Needed on a browser's main thread; elsewhere it resolves at once.
 */
export declare function init(): Promise<void>;

/**
 * output[i] = exp(input[i]) for every i, with every NaN written as
 * 0x7FF8000000000000, through the library's batch kernel (WebAssembly
 * SIMD128). Returns `output`, a new array when it is omitted. `output` may
 * be `input` (in place) or overlap it, also through another
 * SharedArrayBuffer object over the same memory. Any Float64Array will do,
 * a subclass or another realm's.
 *
 * @throws TypeError when `input` or a given `output` is not a Float64Array.
 * @throws RangeError when `output` and `input` differ in length.
 */
export declare function expArray(input: Float64Array, output?: Float64Array): Float64Array;

/**
 * Arguments [first, first + count) of the library's reproducibility stream,
 * computed by the WebAssembly module.
 *
 * @throws RangeError unless first and count are integers from 0 with
 * first + count at most 2^53 - 1.
 */
export declare function streamArguments(first: number, count: number): Float64Array;

/**
 * The result stream's bytes for arguments [0, count) (default
 * selfcheckCount): expArray's results, little-endian. What selfcheck()
 * hashes.
 */
export declare function streamResults(count?: number): Uint8Array;

/** The result of selfcheck(). */
export interface SelfcheckResult {
    /** digest === expected */
    ok: boolean;
    /** SHA-256, in hex, of this engine's results for the stream. */
    digest: string;
    /** The digest the library documents for round-to-nearest. */
    expected: string;
}

/**
 * Evaluates the library's reproducibility stream (selfcheckCount arguments)
 * with expArray and compares the SHA-256 of the results, from the
 * platform's Web Crypto, with the documented digest.
 *
 * @throws Error (the promise rejects) where there is no crypto.subtle.
 */
export declare function selfcheck(): Promise<SelfcheckResult>;

/** The number of stream arguments selfcheck() evaluates: 10^6. */
export declare const selfcheckCount: number;

/** The documented round-to-nearest SHA-256 of streamResults(selfcheckCount). */
export declare const expectedDigest: string;
