// hwy/highway.h for the module's build: Debian's Highway (found next on the
// include path), then the binary64 operations that its WebAssembly target
// lacks (wasm_f64-inl.h). Like highway.h itself, included once per target,
// without an include guard.
#include_next <hwy/highway.h>
#include "../wasm_f64-inl.h"
