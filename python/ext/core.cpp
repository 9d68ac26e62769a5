// math_kernel._core: the ufunc `exp` over the C library, the per-thread
// rounding direction its loops run under, and the reproducibility stream.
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

// The rounding direction the loops of this thread run under, or
// `inherit_rounding` to leave the thread's floating-point environment as it
// is. A C++ thread_local is per OS thread, which is what a Python thread is.
constexpr int inherit_rounding = -1;
thread_local int loop_rounding = inherit_rounding;

// Sets the thread's rounding direction for the length of one inner loop,
// and puts the previous one back.
class RoundingScope {
public:
    RoundingScope() {
        if (loop_rounding != inherit_rounding) {
            saved_ = std::fegetround();
            std::fesetround(loop_rounding);
        }
    }
    ~RoundingScope() {
        if (loop_rounding != inherit_rounding) {
            std::fesetround(saved_);
        }
    }
    RoundingScope(const RoundingScope&) = delete;
    RoundingScope& operator=(const RoundingScope&) = delete;

private:
    int saved_ = 0;
};

#if MATH_KERNEL_PYTHON_BATCH
bool disjoint_or_same(const char* x, const char* y, npy_intp n) {
    const auto bytes = static_cast<std::size_t>(n) * sizeof(double);
    return x == y || x + bytes <= y || y + bytes <= x;
}
#endif

// The inner loop. Contiguous runs go to the SIMD batch library (when the
// build has it: it needs Highway), whose bits and flags are the scalar
// routine's, element by element; any other stride
// (negative, zero, or a view's) goes through the scalar routine. NumPy
// hands this loop either the same pointer for input and output or operands
// that do not overlap (it copies partially overlapping ones first); the
// check is there so that a future NumPy cannot make the batch call read
// what it already wrote.
void exp_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*) {
    const npy_intp n = dimensions[0];
    char* in = args[0];
    char* out = args[1];
    const npy_intp in_step = steps[0];
    const npy_intp out_step = steps[1];
    RoundingScope rounding;
#if MATH_KERNEL_PYTHON_BATCH
    if (in_step == sizeof(double) && out_step == sizeof(double) && disjoint_or_same(in, out, n)) {
        __ieee754_exp_batch(reinterpret_cast<const double*>(in), reinterpret_cast<double*>(out),
                            static_cast<std::size_t>(n));
        return;
    }
#endif
    for (npy_intp i = 0; i < n; ++i, in += in_step, out += out_step) {
        double x;
        std::memcpy(&x, in, sizeof x);
        const double y = __ieee754_exp(x);
        std::memcpy(out, &y, sizeof y);
    }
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

// _set_rounding(mode) -> previous mode: the per-thread direction of the
// loops (a <cfenv> FE_* value, or -1 to inherit the thread's). Refuses a
// direction this platform cannot set, before anything changes.
PyObject* set_rounding(PyObject*, PyObject* arg) {
    const long mode = PyLong_AsLong(arg);
    if (mode == -1 && PyErr_Occurred()) {
        return nullptr;
    }
    if (mode != inherit_rounding) {
        // Refused unless the platform sets it and its arithmetic follows it
        // (some accept a direction and go on rounding to nearest).
        const math_kernel::verification::rounding_direction* direction = nullptr;
        for (const auto& d : math_kernel::verification::rounding_directions) {
            if (d.macro != -1 && d.macro == mode) direction = &d;
        }
        const int saved = std::fegetround();
        const auto outcome = direction ? math_kernel::verification::try_rounding_direction(*direction)
                                       : math_kernel::verification::direction_outcome::unavailable;
        std::fesetround(saved);
        if (outcome != math_kernel::verification::direction_outcome::set) {
            PyErr_Format(PyExc_ValueError, "this platform cannot set the rounding direction %ld: %s", mode,
                         math_kernel::verification::describe(outcome));
            return nullptr;
        }
    }
    const int previous = loop_rounding;
    loop_rounding = static_cast<int>(mode);
    return PyLong_FromLong(previous);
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
    {"_set_rounding", set_rounding, METH_O, "Set this thread's rounding direction for exp; returns the previous one."},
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
    if (exp == nullptr || PyModule_AddObject(module, "exp", exp) < 0) {
        Py_XDECREF(exp);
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
