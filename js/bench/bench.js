// SPDX-License-Identifier: MIT
// Throughput of exp (one call per element) and expArray over arrays of 10^6
// elements, in whatever engine runs this: the same two arrays as the native
// batch benchmark's general_1e6 and unit_1e6 (benchmarks/batch_benchmark.cpp),
// so that the figures stand next to its scalar loop and batch call.
//   general: 1.04 <= |x| < 700, random signs (benchmarks/path_arguments.h)
//   unit:    [-1, 1], spread evenly in a shuffled order (interval_arguments)
// Plain ECMAScript and the package; the caller passes the clock (ms).
import { exp, expArray, init } from '../lib/math_kernel.js';

const elements = 1000000;

function mix64(z) {
    const m = (1n << 64n) - 1n;
    z = (z + 0x9E3779B97F4A7C15n) & m;
    z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & m;
    z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & m;
    return z ^ (z >> 31n);
}

// path_arguments(general): the same binary64 operations, so the same values.
function generalArguments() {
    const pathGeneral = 3n;
    const out = new Float64Array(elements);
    for (let i = 0; i < elements; ++i) {
        const r = mix64(0x6A09E667F3BCC908n ^ (BigInt(i) + (pathGeneral << 32n)));
        const unit = Number(r & 0x000FFFFFFFFFFFFFn) * 2 ** -52;
        const magnitude = 1.04 + unit * (700.0 - 1.04);
        out[i] = r >> 63n ? -magnitude : magnitude;
    }
    return out;
}

// interval_arguments(low, high): the same operations in the same order.
function intervalArguments(low, high) {
    const out = new Float64Array(elements);
    for (let i = 0; i < elements; ++i) {
        const r = mix64(0x3C6EF372FE94F82Bn ^ BigInt(i));
        out[i] = low + (high - low) * Number(r >> 11n) * 2 ** -53;
    }
    return out;
}

function scalarLoop(args, out) {
    for (let i = 0; i < args.length; ++i) out[i] = exp(args[i]);
}

function arrayCall(args, out) {
    expArray(args, out);
}

// One repetition: whole passes over the array until minMs have passed; ns
// per element.
function measure(now, body, args, out, minMs) {
    body(args, out);  // warm up and compile
    let passes = 0;
    const start = now();
    let elapsed = 0;
    do {
        body(args, out);
        passes += 1;
        elapsed = now() - start;
    } while (elapsed < minMs);
    return (elapsed * 1e6) / (passes * args.length);
}

// Medians over `repetitions`, the candidates interleaved in a different
// order each repetition so that a burst of load elsewhere is spread over all.
export async function runBenchmarks(now, { repetitions = 9, minMs = 200 } = {}) {
    await init();
    const arrays = { general: generalArguments(), unit: intervalArguments(-1, 1) };
    const candidates = [];
    for (const [arrayName, args] of Object.entries(arrays)) {
        candidates.push({ name: `${arrayName}/exp_loop`, body: scalarLoop, args, times: [] });
        candidates.push({ name: `${arrayName}/expArray`, body: arrayCall, args, times: [] });
    }
    const out = new Float64Array(elements);
    let seed = 12345;
    for (let rep = 0; rep < repetitions; ++rep) {
        const order = candidates.map((c) => c);
        for (let i = order.length - 1; i > 0; --i) {
            seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
            const j = seed % (i + 1);
            [order[i], order[j]] = [order[j], order[i]];
        }
        for (const c of order) c.times.push(measure(now, c.body, c.args, out, minMs));
    }
    const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    return candidates.map((c) => ({ name: c.name, nsPerElement: median(c.times) }));
}
