// SPDX-License-Identifier: MIT
// The worker of a browser's loading checks (entry.js): the package by its
// import alone, with no init(), as in Node. Reports exp(1)'s encoding and
// the stream's digest through expArray (hashed with @noble/hashes, as in
// the shells).
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { exp, streamResults } from '../../lib/math_kernel.js';

const one = new Float64Array([exp(1)]);
postMessage({ exp1: new BigUint64Array(one.buffer)[0].toString(16), digest: bytesToHex(sha256(streamResults())) });
