// SPDX-License-Identifier: MIT
// hwy/highway.h for the module's build: Debian's Highway (found next on the
// include path), then what the build adds to its WebAssembly target
// (wasm_additions-inl.h): the binary64 operations it lacks, and forms of a
// few others that LLVM and the engines compile better. Like highway.h
// itself, included once per target, without an include guard.
#include_next <hwy/highway.h>
#include "../wasm_additions-inl.h"
