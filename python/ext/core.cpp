// SPDX-License-Identifier: MIT
// math_kernel._core: the ufunc `exp` over the C library, the context
// variable of the rounding direction its loops run under, and the
// reproducibility stream.
//
// The ufunc has one loop, float64 -> float64; NumPy's own machinery does the
// rest (broadcasting, casting, out=, where=, buffering of misaligned or
// overlapping operands, duck arrays through __array_ufunc__). NumPy clears
// the IEEE flags before the loops and reads them after, so the flags the
// routine raises itself become NumPy's over/under/invalid errors: this
// file never touches the flags.
//
// NumPy releases the GIL around loops that need no Python API, which is
// every loop of a float64 ufunc.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

// The oldest NumPy whose ABI this module uses; built against NumPy 2, the
// module then imports on every NumPy from this release on.
#define NPY_TARGET_VERSION NPY_1_23_API_VERSION
#define NPY_NO_DEPRECATED_API NPY_1_23_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#include <atomic>
#include <cfenv>
#include <cstdint>
#include <cstring>

#include "argument_stream.h"
#include "math_kernel.h"
#if MATH_KERNEL_PYTHON_BATCH
#include "math_kernel_batch.h"
#endif
#include "result_stream.h"
#include "rounding_direction.h"

#ifndef MATH_KERNEL_VERSION
#error "MATH_KERNEL_VERSION must name the C library's version"
#endif
#if !defined(MATH_KERNEL_PYTHON_BATCH)
#error "MATH_KERNEL_PYTHON_BATCH must say whether the batch library is linked (1) or not (0)"
#endif

namespace {

// The rounding direction of the loops comes from the context variable
// math_kernel._core._rounding, which math_kernel.rounding() sets: a tuple of
// the blocks the current context is in, innermost last, each a tuple whose
// first item is the block's <cfenv> direction. Unset or empty, the loops
// leave the thread's floating-point environment as it is.
constexpr int inherit_rounding = -1;
PyObject* rounding_variable = nullptr;

// The direction of the current context (the GIL held), or -2 with a Python
// error set.
constexpr int direction_error = -2;
int context_direction() {
    PyObject* blocks = nullptr;
    if (PyContextVar_Get(rounding_variable, nullptr, &blocks) < 0) {
        return direction_error;
    }
    if (blocks == nullptr) {
        return inherit_rounding;
    }
    int direction = inherit_rounding;
    if (!PyTuple_Check(blocks)) {
        PyErr_SetString(PyExc_TypeError, "math_kernel._core._rounding must hold a tuple of blocks");
        direction = direction_error;
    } else if (const Py_ssize_t depth = PyTuple_GET_SIZE(blocks); depth > 0) {
        PyObject* innermost = PyTuple_GET_ITEM(blocks, depth - 1);
        const long mode = PyTuple_Check(innermost) && PyTuple_GET_SIZE(innermost) > 0
                              ? PyLong_AsLong(PyTuple_GET_ITEM(innermost, 0))
                              : -1;
        if (mode < 0) {
            if (!PyErr_Occurred()) {
                PyErr_SetString(PyExc_TypeError, "math_kernel._core._rounding holds a malformed block");
            }
            direction = direction_error;
        } else {
            direction = static_cast<int>(mode);
        }
    }
    Py_DECREF(blocks);
    return direction;
}

// Set once a math_kernel.rounding() object has been made (its direction
// accepted by _rounding_refusal): until then no context holds a direction
// and nothing needs to look (a program that never asks for a direction pays
// nothing for it).
std::atomic<bool> directions_in_use{false};

// The direction of the ufunc call this thread is in. The call's entry
// (exp_vectorcall, with the GIL held) reads the context variable once and
// leaves the direction here for the loops, which run without the GIL; a
// loop reached by another way (exp.at, say, or a call that began before the
// first rounding object) finds `outside_a_call` and reads the variable
// itself. A C++ thread_local is per OS thread, which is what a Python
// thread is, and a ufunc's loops run on the calling thread.
constexpr int outside_a_call = -3;
thread_local int call_rounding = outside_a_call;

int loop_direction() {
    if (!directions_in_use.load(std::memory_order_relaxed)) {
        return inherit_rounding;
    }
    if (call_rounding != outside_a_call) {
        return call_rounding;
    }
    const PyGILState_STATE gil = PyGILState_Ensure();
    int direction = context_direction();
    if (direction == direction_error) {
        // Only math_kernel.rounding() writes the variable; a loop cannot
        // raise, so it says what went wrong and keeps the thread's direction.
        PyErr_WriteUnraisable(rounding_variable);
        direction = inherit_rounding;
    }
    PyGILState_Release(gil);
    return direction;
}

vectorcallfunc numpy_vectorcall = nullptr;

// math_kernel.exp's entry: NumPy's own call, inside the direction of the
// caller's context.
PyObject* exp_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    if (!directions_in_use.load(std::memory_order_relaxed)) {
        return numpy_vectorcall(callable, args, nargsf, kwnames);
    }
    const int direction = context_direction();
    if (direction == direction_error) {
        return nullptr;
    }
    const int outer = call_rounding;
    call_rounding = direction;
    PyObject* result = numpy_vectorcall(callable, args, nargsf, kwnames);
    call_rounding = outer;
    return result;
}

// Sets the thread's rounding direction for the length of one inner loop,
// and puts the program's back.
class RoundingScope {
public:
    RoundingScope() : direction_(loop_direction()) {
        if (direction_ != inherit_rounding) {
            saved_ = std::fegetround();
            std::fesetround(direction_);
        }
    }
    ~RoundingScope() {
        if (direction_ != inherit_rounding) {
            std::fesetround(saved_);
        }
    }
    RoundingScope(const RoundingScope&) = delete;
    RoundingScope& operator=(const RoundingScope&) = delete;

private:
    int direction_;
    int saved_ = 0;
};

// The bytes [lowest, highest) an operand of n elements `step` apart spans.
struct span {
    const char* lowest;
    const char* highest;
};
span extent(const char* first, npy_intp step, npy_intp n) {
    const char* last = first + (n - 1) * step;
    return first <= last ? span{first, last + sizeof(double)} : span{last, first + sizeof(double)};
}

// Whether evaluating a block of elements at a time reads every element
// before anything it writes: operands that share no byte, or the same
// elements (in place). NumPy hands the loop nothing else (it copies
// partially overlapping operands first); the check is there so that a
// future NumPy cannot make a block read what it already wrote.
bool blockwise_safe(const char* in, npy_intp in_step, const char* out, npy_intp out_step, npy_intp n) {
    if (in == out && in_step == out_step) {
        return true;
    }
    const span x = extent(in, in_step, n);
    const span y = extent(out, out_step, n);
    return x.highest <= y.lowest || y.highest <= x.lowest;
}

// Up to this many elements, the scalar routine: on the development machine
// (AVX-512) a call of the batch library for a few elements cost about 20 ns
// more than NumPy's own loop, the scalar routine about 5 ns per element
// (python/benchmarks/bench_exp.py's small arrays).
constexpr npy_intp scalar_elements = 4;

// The inner loop. Contiguous runs go to the SIMD batch library, whose bits
// and flags are the scalar routine's, element by element. Any other layout
// (a view's stride, negative, mixed) is gathered a block at a time into a
// contiguous buffer, evaluated there by the batch library and scattered to
// the output; a zero stride (a broadcast argument) is evaluated once. The
// IEEE flags are sticky, so evaluating an element once or in another order
// raises the same ones. Operands that a block could not read before writing
// go element by element through the scalar routine, and so do runs of at
// most `scalar_elements`, and every element when the module is built
// without the batch library (it needs Highway).
void exp_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*) {
    const npy_intp n = dimensions[0];
    char* in = args[0];
    char* out = args[1];
    const npy_intp in_step = steps[0];
    const npy_intp out_step = steps[1];
    if (n <= 0) {
        return;
    }
    RoundingScope rounding;
    if (!MATH_KERNEL_PYTHON_BATCH || n <= scalar_elements || !blockwise_safe(in, in_step, out, out_step, n)) {
        for (npy_intp i = 0; i < n; ++i, in += in_step, out += out_step) {
            double x;
            std::memcpy(&x, in, sizeof x);
            const double y = __ieee754_exp(x);
            std::memcpy(out, &y, sizeof y);
        }
        return;
    }
#if MATH_KERNEL_PYTHON_BATCH
    if (in_step == sizeof(double) && out_step == sizeof(double)) {
        __ieee754_exp_batch(reinterpret_cast<const double*>(in), reinterpret_cast<double*>(out),
                            static_cast<std::size_t>(n));
        return;
    }
    if (in_step == 0) {
        double x;
        std::memcpy(&x, in, sizeof x);
        const double y = __ieee754_exp(x);
        for (npy_intp i = 0; i < n; ++i, out += out_step) {
            std::memcpy(out, &y, sizeof y);
        }
        return;
    }
    // Elements per block of the strided loop: 4 KiB, a small part of L1.
    constexpr npy_intp block_elements = 512;
    alignas(64) double buffer[block_elements];
    for (npy_intp done = 0; done < n; done += block_elements) {
        const npy_intp m = n - done < block_elements ? n - done : block_elements;
        for (npy_intp i = 0; i < m; ++i, in += in_step) {
            std::memcpy(&buffer[i], in, sizeof(double));
        }
        __ieee754_exp_batch(buffer, buffer, static_cast<std::size_t>(m));
        for (npy_intp i = 0; i < m; ++i, out += out_step) {
            std::memcpy(out, &buffer[i], sizeof(double));
        }
    }
#endif
}

PyUFuncGenericFunction exp_loops[] = {exp_loop};
void* exp_loop_data[] = {nullptr};
char exp_types[] = {NPY_DOUBLE, NPY_DOUBLE};

// NumPy puts the signature in front of this.
const char exp_doc[] =
    "e**x, element by element, with the bits of the C routine __ieee754_exp\n"
    "on every machine and NumPy release.\n"
    "\n"
    "A NumPy ufunc with a single float64 -> float64 loop: inputs are cast to\n"
    "float64 by NumPy's casting rules (integers, bool, float16, float32);\n"
    "complex, object and string inputs raise TypeError. The IEEE flags the\n"
    "routine raises become NumPy floating-point errors, handled as np.errstate\n"
    "says: 'over' when a finite result overflows, 'under' when it underflows,\n"
    "'invalid' for a signaling NaN. Inside math_kernel.rounding(direction) the\n"
    "results are the routine's bits for that direction.";

// _rounding_refusal(mode) -> None, or why this platform cannot round in
// that direction (a <cfenv> FE_* value): refused unless the platform sets it
// and its arithmetic follows it (some accept a direction and go on rounding
// to nearest; so does this module when a builder's flags let the compiler
// assume round-to-nearest). The thread's direction is left as it was.
PyObject* rounding_refusal(PyObject*, PyObject* arg) {
    const long mode = PyLong_AsLong(arg);
    if (mode == -1 && PyErr_Occurred()) {
        return nullptr;
    }
    namespace v = math_kernel::verification;
    const v::rounding_direction* direction = nullptr;
    for (const auto& d : v::rounding_directions) {
        if (d.macro != -1 && d.macro == mode) direction = &d;
    }
    const int saved = std::fegetround();
    const auto outcome = direction ? v::try_rounding_direction(*direction) : v::direction_outcome::unavailable;
    std::fesetround(saved);
    if (outcome == v::direction_outcome::set) {
        // A math_kernel.rounding() object for the direction is being made.
        directions_in_use.store(true, std::memory_order_relaxed);
        Py_RETURN_NONE;
    }
    return PyUnicode_FromString(v::describe(outcome));
}

// _stream_arguments(first, count) -> uint64 array: the encodings of
// arguments [first, first + count) of the reproducibility stream.
PyObject* stream_arguments(PyObject*, PyObject* args) {
    PyObject* first_object = nullptr;
    Py_ssize_t count = 0;
    if (!PyArg_ParseTuple(args, "O!n:_stream_arguments", &PyLong_Type, &first_object, &count)) {
        return nullptr;
    }
    // OverflowError for a negative index or one past 2**64 - 1.
    const unsigned long long first = PyLong_AsUnsignedLongLong(first_object);
    if (first == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        return nullptr;
    }
    if (count < 0) {
        PyErr_Format(PyExc_ValueError, "_stream_arguments: count must not be negative, not %zd", count);
        return nullptr;
    }
    // The stream's indices end at 2**64 - 1; a range past it would wrap to 0.
    if (count > 0 && static_cast<unsigned long long>(count - 1) > ~0ull - first) {
        PyErr_Format(PyExc_ValueError,
                     "_stream_arguments: the range of %zd arguments from %llu runs past the stream's last index, "
                     "2**64 - 1",
                     count, first);
        return nullptr;
    }
    npy_intp dims[1] = {count};
    PyObject* array = PyArray_SimpleNew(1, dims, NPY_UINT64);
    if (array == nullptr) {
        return nullptr;
    }
    auto* bits = static_cast<std::uint64_t*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array)));
    Py_BEGIN_ALLOW_THREADS
    for (Py_ssize_t i = 0; i < count; ++i) {
        bits[i] = math_kernel::verification::stream_argument_bits(first + static_cast<std::uint64_t>(i));
    }
    Py_END_ALLOW_THREADS
    return array;
}

// _stream_bytes(results) -> bytes: the stream's file format for float64
// results, 8 little-endian bytes each with every NaN canonical.
PyObject* stream_bytes(PyObject*, PyObject* arg) {
    PyArrayObject* results = reinterpret_cast<PyArrayObject*>(
        PyArray_FROMANY(arg, NPY_DOUBLE, 1, 1, NPY_ARRAY_IN_ARRAY));
    if (results == nullptr) {
        return nullptr;
    }
    namespace v = math_kernel::verification;
    const npy_intp n = PyArray_DIM(results, 0);
    PyObject* out = PyBytes_FromStringAndSize(nullptr, n * static_cast<npy_intp>(v::stream_record_size));
    if (out != nullptr) {
        const auto* values = static_cast<const double*>(PyArray_DATA(results));
        auto* bytes = reinterpret_cast<unsigned char*>(PyBytes_AS_STRING(out));
        Py_BEGIN_ALLOW_THREADS
        for (npy_intp i = 0; i < n; ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            v::put_little_endian(v::stream_encoding(bits), bytes + i * v::stream_record_size);
        }
        Py_END_ALLOW_THREADS
    }
    Py_DECREF(results);
    return out;
}

PyMethodDef methods[] = {
    {"_rounding_refusal", rounding_refusal, METH_O, "None if this platform rounds in the direction, else why not."},
    {"_stream_arguments", stream_arguments, METH_VARARGS, "Encodings of a range of the reproducibility stream."},
    {"_stream_bytes", stream_bytes, METH_O, "Float64 results in the stream's byte format."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "math_kernel._core", "The compiled part of math_kernel.", -1, methods,
    nullptr, nullptr, nullptr, nullptr,
};

int add_int(PyObject* module, const char* name, long value) {
    return PyModule_AddIntConstant(module, name, value);
}

}  // namespace

PyMODINIT_FUNC PyInit__core() {
    import_array();
    import_umath();
    PyObject* module = PyModule_Create(&module_def);
    if (module == nullptr) {
        return nullptr;
    }
    PyObject* exp = PyUFunc_FromFuncAndData(exp_loops, exp_loop_data, exp_types, 1, 1, 1, PyUFunc_None, "exp",
                                            exp_doc, 0);
    if (exp == nullptr) {
        Py_DECREF(module);
        return nullptr;
    }
    // Every call of the ufunc goes through the slot its type names; the
    // direction is read there, with the GIL held.
    PyTypeObject* ufunc_type = Py_TYPE(exp);
    if (!PyType_HasFeature(ufunc_type, Py_TPFLAGS_HAVE_VECTORCALL) || ufunc_type->tp_vectorcall_offset <= 0) {
        PyErr_SetString(PyExc_ImportError,
                        "math_kernel: this NumPy's ufuncs have no vectorcall slot, through which exp reads "
                        "its rounding direction");
        Py_DECREF(exp);
        Py_DECREF(module);
        return nullptr;
    }
    auto* slot = reinterpret_cast<vectorcallfunc*>(reinterpret_cast<char*>(exp) + ufunc_type->tp_vectorcall_offset);
    if (*slot == nullptr) {
        PyErr_SetString(PyExc_ImportError, "math_kernel: the ufunc's vectorcall slot is empty");
        Py_DECREF(exp);
        Py_DECREF(module);
        return nullptr;
    }
    numpy_vectorcall = *slot;
    *slot = exp_vectorcall;
    rounding_variable = PyContextVar_New("math_kernel.rounding", nullptr);
    if (rounding_variable == nullptr || PyModule_AddObject(module, "exp", exp) < 0) {
        Py_XDECREF(rounding_variable);
        Py_DECREF(exp);
        Py_DECREF(module);
        return nullptr;
    }
    Py_INCREF(rounding_variable);  // the module's reference; the loops keep this one
    if (PyModule_AddObject(module, "_rounding", rounding_variable) < 0) {
        Py_DECREF(rounding_variable);
        Py_DECREF(module);
        return nullptr;
    }
    // The directions as <cfenv> numbers, -1 where the platform has none,
    // from the library's one table of rounding directions.
    using math_kernel::verification::direction_of;
    using math_kernel::verification::rounding;
    const long nearest = direction_of(rounding::nearest).macro;
    const long up = direction_of(rounding::upward).macro;
    const long down = direction_of(rounding::downward).macro;
    const long zero = direction_of(rounding::toward_zero).macro;
    if (add_int(module, "_FE_TONEAREST", nearest) < 0 || add_int(module, "_FE_UPWARD", up) < 0 ||
        add_int(module, "_FE_DOWNWARD", down) < 0 || add_int(module, "_FE_TOWARDZERO", zero) < 0 ||
        PyModule_AddStringConstant(module, "__version__", MATH_KERNEL_VERSION) < 0 ||
        add_int(module, "_batch", MATH_KERNEL_PYTHON_BATCH) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
