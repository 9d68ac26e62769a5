// The engine checks as one script for engines without file access or
// modules: the runner bundles this with the two data files as text and
// calls mathKernelEngineChecks() in the engine.
import directedCasesCsv from '../../../tests/data/exp_directed_cases.csv';
import digestsText from '../../../reproducibility/expected_digests.txt';
import { runEngineChecks } from '../engine_checks.js';

globalThis.mathKernelEngineChecks = () => runEngineChecks({ directedCasesCsv, digestsText });
