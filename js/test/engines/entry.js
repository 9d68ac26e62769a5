// The engine checks as one script for engines without file access or
// modules: the runner bundles this with the two data files as text and
// calls mathKernelEngineChecks() in the engine, which returns a promise.
// The shells have no Web Crypto; for them the checks hash with
// @noble/hashes (an audited SHA-256 without dependencies, a dev dependency
// of the tests only, never of the package).
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import directedCasesCsv from '../../../tests/data/exp_directed_cases.csv';
import digestsText from '../../../reproducibility/expected_digests.txt';
import { runEngineChecks } from '../engine_checks.js';

const sha256Hex = (bytes) => bytesToHex(sha256(bytes));
globalThis.mathKernelEngineChecks = () => runEngineChecks({ directedCasesCsv, digestsText, sha256Hex });
