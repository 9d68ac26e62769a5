// SPDX-License-Identifier: MIT
// bench.js as one script for a page: the runner bundles this and calls
// mathKernelBenchmarks(options) in the browser.
import { runBenchmarks } from './bench.js';

globalThis.mathKernelBenchmarks = (options) => runBenchmarks(() => performance.now(), options);
