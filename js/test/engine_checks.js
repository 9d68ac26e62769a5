// The checks every engine runs through the package: the reproducibility
// stream's digest through expArray (selfcheck) and through exp, and the
// directed cases through exp and expArray. Plain ECMAScript and the package,
// nothing from Node or the web, so that the same code runs in Node, in the
// JavaScriptCore and SpiderMonkey shells and in browsers; the runner of each
// engine passes in the two data files as text.
import { exp, expArray, selfcheck, selfcheckCount } from '../lib/math_kernel.js';
import { littleEndian, streamArguments } from '../lib/argument_stream.js';
import { sha256Hex } from '../lib/sha256.js';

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

// The stream's digest through exp, one call per argument: NaN results are
// canonicalised here, since a NaN's bits are the engine's once it is a number.
function scalarStreamDigest(count) {
    if (!littleEndian) throw new Error('the scalar stream check assumes a little-endian engine');
    const args = streamArguments(0, count);
    const results = new Float64Array(count);
    for (let i = 0; i < count; ++i) results[i] = exp(args[i]);
    const bits = encodingsOf(results);
    for (let i = 0; i < count; ++i) if (isNanBits(bits[i])) bits[i] = canonicalNan;
    return sha256Hex(new Uint8Array(results.buffer));
}

// Runs every check; returns the report lines and the failures (empty when
// all passed).
export function runEngineChecks({ directedCasesCsv, digestsText }) {
    const lines = [];
    const failures = [];
    const expected = nearestDigest(digestsText);

    const check = selfcheck();
    lines.push(`stream digest, expArray: ${check.digest}`);
    if (check.expected !== expected) failures.push(`the package's digest ${check.expected} is not the documented ${expected}`);
    if (check.digest !== expected || !check.ok) failures.push(`expArray's stream digest ${check.digest}, documented ${expected}`);
    const scalar = scalarStreamDigest(selfcheckCount);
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
    lines.push(failures.length === 0 ? 'PASS' : `FAIL: ${failures.length} failures`);
    return { lines, failures };
}
