/**
 * e^x with the math_kernel library's bits: the same result for the same
 * argument in every engine. The module instantiates its WebAssembly code
 * synchronously when it is imported; there is nothing to initialise.
 *
 * For a NaN argument the result is a NaN whose bits are the engine's.
 */
export declare function exp(x: number): number;

/**
 * output[i] = exp(input[i]) for every i, with every NaN written as
 * 0x7FF8000000000000. Returns `output`, a new array when it is omitted.
 * `output` may be `input` (in place) or overlap it, also through another
 * SharedArrayBuffer object over the same memory. Any Float64Array will do,
 * a subclass or another realm's.
 *
 * @throws TypeError when `input` or a given `output` is not a Float64Array.
 * @throws RangeError when `output` and `input` differ in length.
 */
export declare function expArray(input: Float64Array, output?: Float64Array): Float64Array;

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
 * with expArray and compares the SHA-256 of the results with the documented
 * digest.
 */
export declare function selfcheck(): SelfcheckResult;

/** The number of stream arguments selfcheck() evaluates: 10^6. */
export declare const selfcheckCount: number;
