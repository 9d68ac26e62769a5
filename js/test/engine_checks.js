// SPDX-License-Identifier: MIT
// The checks every engine runs through the package: the reproducibility
// stream's digest through expArray (selfcheck) and through exp, and the
// directed cases through exp and expArray. Plain ECMAScript and the package,
// nothing from Node or the web, so that the same code runs in Node, in the
// JavaScriptCore and SpiderMonkey shells and in browsers; the runner of each
// engine passes in the two data files as text, and, for an engine without
// Web Crypto (the shells), a SHA-256 of bytes to hex.
import { exp, expArray, expectedDigest, init, selfcheck, selfcheckCount, streamArguments,
         streamResults } from '../lib/math_kernel.js';

const canonicalNan = 0x7FF8000000000000n;

function hex(bits) {
    return '0x' + bits.toString(16).toUpperCase().padStart(16, '0');
}

function isNanBits(bits) {
    return (bits & 0x7FFFFFFFFFFFFFFFn) > 0x7FF0000000000000n;
}

// The documented round-to-nearest digest from the digests file's text.
export function nearestDigest(digestsText) {
    const line = digestsText.split('\n').find((l) => l.startsWith('nearest '));
    const digest = line?.split(/\s+/)[1];
    if (!/^[0-9a-f]{64}$/.test(digest ?? '')) throw new Error('the digests file has no nearest line with a SHA-256');
    return digest;
}

// The directed cases, [{ argument, result, reason }] with BigInt encodings;
// a line that is not a case throws, naming it.
export function parseDirectedCases(csvText) {
    const cases = [];
    let header = false;
    csvText.split('\n').forEach((raw, index) => {
        const line = raw.replace(/\r$/, '');
        if (line === '' || line.startsWith('#')) return;
        if (!header) {
            if (line !== 'argument,result,flags,reason') throw new Error(`directed cases, line ${index + 1}: expected the header, got '${line}'`);
            header = true;
            return;
        }
        const fields = line.split(',');
        const encoding = /^0x[0-9A-F]{16}$/;
        if (fields.length < 4 || !encoding.test(fields[0]) || !encoding.test(fields[1])) {
            throw new Error(`directed cases, line ${index + 1}: not a case: '${line}'`);
        }
        cases.push({ argument: BigInt(fields[0]), result: BigInt(fields[1]), reason: fields.slice(3).join(',') });
    });
    if (cases.length === 0) throw new Error('directed cases: no cases');
    return cases;
}

function doublesOf(encodings) {
    return new Float64Array(new BigUint64Array(encodings).buffer);
}

function encodingsOf(doubles) {
    return new BigUint64Array(doubles.buffer, doubles.byteOffset, doubles.length);
}

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// The platform's SHA-256 (Web Crypto), as selfcheck() uses it.
async function webCryptoSha256Hex(bytes) {
    const hash = new Uint8Array(await globalThis.crypto.subtle.digest('SHA-256', bytes));
    return Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The stream's digest through exp, one call per argument: NaN results are
// canonicalised here, since a NaN's bits are the engine's once it is a number.
function scalarStreamResults(count) {
    if (!littleEndian) throw new Error('the scalar stream check assumes a little-endian engine');
    const args = streamArguments(0, count);
    const results = new Float64Array(count);
    for (let i = 0; i < count; ++i) results[i] = exp(args[i]);
    const bits = encodingsOf(results);
    for (let i = 0; i < count; ++i) if (isNanBits(bits[i])) bits[i] = canonicalNan;
    return new Uint8Array(results.buffer);
}

// Runs every check; resolves to the report lines and the failures (empty
// when all passed). `sha256Hex` hashes where the engine has no Web Crypto;
// where it has, selfcheck() itself is checked. `moreChecks(expected, lines,
// failures)`, if given, runs last (a browser's loading checks).
export async function runEngineChecks({ directedCasesCsv, digestsText, sha256Hex, moreChecks }) {
    const lines = [];
    const failures = [];
    const expected = nearestDigest(digestsText);
    await init();

    if (expectedDigest !== expected) failures.push(`the package's digest ${expectedDigest} is not the documented ${expected}`);
    let hashHex = sha256Hex;
    if (typeof globalThis.crypto?.subtle?.digest === 'function') {
        const check = await selfcheck();
        lines.push(`stream digest, expArray: ${check.digest} (selfcheck, Web Crypto)`);
        if (check.digest !== expected || !check.ok) failures.push(`expArray's stream digest ${check.digest}, documented ${expected}`);
        hashHex = webCryptoSha256Hex;
    } else if (hashHex === undefined) {
        throw new Error('this engine has no Web Crypto and the runner passed no sha256Hex');
    } else {
        const digest = await hashHex(streamResults(selfcheckCount));
        lines.push(`stream digest, expArray: ${digest} (streamResults, the runner's SHA-256)`);
        if (digest !== expected) failures.push(`expArray's stream digest ${digest}, documented ${expected}`);
    }
    const scalar = await hashHex(scalarStreamResults(selfcheckCount));
    lines.push(`stream digest, exp: ${scalar}`);
    if (scalar !== expected) failures.push(`exp's stream digest ${scalar}, documented ${expected}`);

    const cases = parseDirectedCases(directedCasesCsv);
    const args = doublesOf(cases.map((c) => c.argument));
    const fresh = encodingsOf(expArray(args));
    const given = new Float64Array(args.length);
    expArray(args, given);
    const inPlace = args.slice();
    expArray(inPlace, inPlace);
    const results = { 'expArray': fresh, 'expArray into an output': encodingsOf(given), 'expArray in place': encodingsOf(inPlace) };
    const scalarResult = new Float64Array(1);
    cases.forEach((c, i) => {
        const nan = isNanBits(c.result);
        // The library keeps a NaN argument's payload; the package promises
        // a NaN from exp and the canonical NaN from expArray.
        scalarResult[0] = exp(args[i]);
        const got = encodingsOf(scalarResult)[0];
        if (nan ? !isNanBits(got) : got !== c.result) {
            failures.push(`exp(${hex(c.argument)}) = ${hex(got)}, expected ${nan ? 'a NaN' : hex(c.result)} (${c.reason})`);
        }
        const want = nan ? canonicalNan : c.result;
        for (const [how, bits] of Object.entries(results)) {
            if (bits[i] !== want) failures.push(`${how}: ${hex(c.argument)} gave ${hex(bits[i])}, expected ${hex(want)} (${c.reason})`);
        }
    });
    lines.push(`directed cases: ${cases.length}, through exp and expArray`);

    // Arrays of values in intervals, as users pass them, which take the
    // batch kernel's other paths (its straight paths for the general
    // reduction, for small arguments and for mixes of the reductions, and
    // the blended regimes for a few special values among them): every
    // element as exp gives it.
    const intervals = [[1.04, 700], [-700, -1.04], [-1, 1], [-0.3, 0.3], [-10, 0], [-30, 30], [-745.2, -708],
                       [708, 709.9], [-1e-9, 1e-9]];
    const specials = [NaN, Infinity, -Infinity, 0, -0, 5e-324, 710, -746];
    let elements = 0;
    intervals.forEach(([low, high], which) => {
        const n = 3 * 4096 + 5;
        const args = new Float64Array(n);
        let seed = 0x9E3779B9 ^ which;
        for (let i = 0; i < n; ++i) {
            seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
            args[i] = low + (high - low) * (seed / 2 ** 32);
        }
        // A few special values in the second half.
        for (let j = 0; j < specials.length; ++j) args[n / 2 + 37 * j | 0] = specials[j];
        const got = encodingsOf(expArray(args));
        const one = new Float64Array(1);
        for (let i = 0; i < n; ++i) {
            one[0] = exp(args[i]);
            let want = encodingsOf(one)[0];
            if (isNanBits(want)) want = canonicalNan;
            if (got[i] !== want) {
                failures.push(`expArray over [${low}, ${high}], element ${i}: exp(${args[i]}) gave ${hex(got[i])}, exp ${hex(want)}`);
                break;
            }
        }
        elements += n;
    });
    lines.push(`arrays of values in ${intervals.length} intervals: ${elements} elements, expArray as exp`);
    if (moreChecks !== undefined) await moreChecks(expected, lines, failures);
    lines.push(failures.length === 0 ? 'PASS' : `FAIL: ${failures.length} failures`);
    return { lines, failures };
}
