# SPDX-License-Identifier: MIT
# The rows of the reproducibility matrix (MatrixRow.cmake says what each
# option means). "library" rows are the library's own CMake build, with its
# floating-point options; VENDORED rows compile src/e_exp.cpp with the row's
# flags alone, as a consumer who vendors the source does.
set(hostile "-O3 -ffp-contract=fast")

matrix_row(x86-64-gcc-O0 PLATFORM "x86-64" COMPILER g++ FLAGS "-O0")
matrix_row(x86-64-gcc-O2 PLATFORM "x86-64" COMPILER g++ FLAGS "-O2")
matrix_row(x86-64-gcc-O3 PLATFORM "x86-64" COMPILER g++ FLAGS "-O3")
matrix_row(x86-64-v3-gcc-O0 PLATFORM "x86-64-v3 (FMA)" COMPILER g++ FLAGS "-O0 -march=x86-64-v3")
matrix_row(x86-64-v3-gcc-O2 PLATFORM "x86-64-v3 (FMA)" COMPILER g++ FLAGS "-O2 -march=x86-64-v3")
matrix_row(x86-64-v3-gcc-O3 PLATFORM "x86-64-v3 (FMA)" COMPILER g++ FLAGS "-O3 -march=x86-64-v3")
matrix_row(x86-64-clang-O0 PLATFORM "x86-64" COMPILER clang++ FLAGS "-O0")
matrix_row(x86-64-clang-O2 PLATFORM "x86-64" COMPILER clang++ FLAGS "-O2")
matrix_row(x86-64-clang-O3 PLATFORM "x86-64" COMPILER clang++ FLAGS "-O3")
matrix_row(x86-64-v3-clang-O0 PLATFORM "x86-64-v3 (FMA)" COMPILER clang++ FLAGS "-O0 -march=x86-64-v3")
matrix_row(x86-64-v3-clang-O2 PLATFORM "x86-64-v3 (FMA)" COMPILER clang++ FLAGS "-O2 -march=x86-64-v3")
matrix_row(x86-64-v3-clang-O3 PLATFORM "x86-64-v3 (FMA)" COMPILER clang++ FLAGS "-O3 -march=x86-64-v3")
matrix_row(x86-64-native-gcc-vendored PLATFORM "x86-64, this CPU" COMPILER g++ VENDORED FLAGS "-O3 -march=native -ffp-contract=fast")
matrix_row(x86-64-native-clang-vendored PLATFORM "x86-64, this CPU" COMPILER clang++ VENDORED FLAGS "-O3 -march=native -ffp-contract=fast")
matrix_row(x86-64-native-gcc-vendored-portable PLATFORM "x86-64, this CPU, portable C++ layout" COMPILER g++ VENDORED FLAGS "-O3 -march=native -ffp-contract=fast -DMATH_KERNEL_PORTABLE_LAYOUT")
matrix_row(i686-sse2-gcc PLATFORM "i686, SSE2" TOOLCHAIN i686-linux-gnu FLAGS "-O2 -msse2 -mfpmath=sse")
matrix_row(i686-x87-gcc PLATFORM "i686, x87 consumer" TOOLCHAIN i686-linux-gnu FLAGS "-O2 -mfpmath=387")
matrix_row(i686-x87-gcc-vendored PLATFORM "i686, x87" TOOLCHAIN i686-linux-gnu VENDORED FLAGS "-O2 -mfpmath=387" EXPECT_REFUSAL "FLT_EVAL_METHOD is not 0")
matrix_row(aarch64-gcc PLATFORM "aarch64 (qemu)" TOOLCHAIN aarch64-linux-gnu FLAGS "-O2")
matrix_row(aarch64-clang PLATFORM "aarch64 (qemu)" TOOLCHAIN aarch64-linux-gnu COMPILER clang++ FLAGS "-O2")
matrix_row(aarch64-gcc-vendored PLATFORM "aarch64 (qemu)" TOOLCHAIN aarch64-linux-gnu VENDORED FLAGS "${hostile}")
matrix_row(aarch64-clang-vendored PLATFORM "aarch64 (qemu)" TOOLCHAIN aarch64-linux-gnu COMPILER clang++ VENDORED FLAGS "${hostile}")
matrix_row(riscv64-gcc PLATFORM "riscv64 (qemu)" TOOLCHAIN riscv64-linux-gnu FLAGS "-O2")
matrix_row(riscv64-clang PLATFORM "riscv64 (qemu)" TOOLCHAIN riscv64-linux-gnu COMPILER clang++ FLAGS "-O2")
matrix_row(riscv64-gcc-vendored PLATFORM "riscv64 (qemu)" TOOLCHAIN riscv64-linux-gnu VENDORED FLAGS "${hostile}")
matrix_row(riscv64-clang-vendored PLATFORM "riscv64 (qemu)" TOOLCHAIN riscv64-linux-gnu COMPILER clang++ VENDORED FLAGS "${hostile}")
matrix_row(s390x-gcc PLATFORM "s390x, big-endian (qemu)" TOOLCHAIN s390x-linux-gnu FLAGS "-O2")
matrix_row(s390x-clang PLATFORM "s390x, big-endian (qemu)" TOOLCHAIN s390x-linux-gnu COMPILER clang++ FLAGS "-O2")
matrix_row(s390x-gcc-vendored PLATFORM "s390x, big-endian (qemu)" TOOLCHAIN s390x-linux-gnu VENDORED FLAGS "${hostile}")
matrix_row(s390x-clang-vendored PLATFORM "s390x, big-endian (qemu)" TOOLCHAIN s390x-linux-gnu COMPILER clang++ VENDORED FLAGS "${hostile}")
matrix_row(armel-gcc PLATFORM "armel, soft-float (qemu)" TOOLCHAIN arm-linux-gnueabi FLAGS "-O2" DIRECTIONS nearest FAULTS add sub)
matrix_row(armel-gcc-vendored PLATFORM "armel, soft-float (qemu)" TOOLCHAIN arm-linux-gnueabi VENDORED FLAGS "${hostile}" DIRECTIONS nearest FAULTS add sub)
matrix_row(ppc64le-gcc PLATFORM "ppc64le, POWER8+ (qemu)" TOOLCHAIN powerpc64le-linux-gnu FLAGS "-O2")
matrix_row(ppc64le-clang PLATFORM "ppc64le, POWER8+ (qemu)" TOOLCHAIN powerpc64le-linux-gnu COMPILER clang++ FLAGS "-O2")
matrix_row(ppc64le-gcc-vendored PLATFORM "ppc64le, POWER8+ (qemu)" TOOLCHAIN powerpc64le-linux-gnu VENDORED FLAGS "${hostile}")
matrix_row(ppc64le-clang-vendored PLATFORM "ppc64le, POWER8+ (qemu)" TOOLCHAIN powerpc64le-linux-gnu COMPILER clang++ VENDORED FLAGS "${hostile}")
matrix_row(ppc64-gcc PLATFORM "ppc64, big-endian (qemu)" TOOLCHAIN powerpc64-linux-gnu FLAGS "-O2")
matrix_row(ppc64-clang PLATFORM "ppc64, big-endian (qemu)" TOOLCHAIN powerpc64-linux-gnu COMPILER clang++ FLAGS "-O2")
matrix_row(ppc64-gcc-vendored PLATFORM "ppc64, big-endian (qemu)" TOOLCHAIN powerpc64-linux-gnu VENDORED FLAGS "${hostile}")
matrix_row(ppc64-clang-vendored PLATFORM "ppc64, big-endian (qemu)" TOOLCHAIN powerpc64-linux-gnu COMPILER clang++ VENDORED FLAGS "${hostile}")
matrix_row(armhf-gcc PLATFORM "armhf, VFPv4 + NEON (qemu)" TOOLCHAIN arm-linux-gnueabihf FLAGS "-O2")
matrix_row(armhf-clang PLATFORM "armhf, VFPv4 + NEON (qemu)" TOOLCHAIN arm-linux-gnueabihf COMPILER clang++ FLAGS "-O2")
matrix_row(armhf-gcc-vendored PLATFORM "armhf, VFPv4 + NEON (qemu)" TOOLCHAIN arm-linux-gnueabihf VENDORED FLAGS "${hostile}")
matrix_row(armhf-clang-vendored PLATFORM "armhf, VFPv4 + NEON (qemu)" TOOLCHAIN arm-linux-gnueabihf COMPILER clang++ VENDORED FLAGS "${hostile}")
matrix_row(mips64el-gcc PLATFORM "mips64el, n64 (qemu)" TOOLCHAIN mips64el-linux-gnuabi64 FLAGS "-O2" DIRECTIONS nearest)
matrix_row(mips64el-clang PLATFORM "mips64el, n64 (qemu)" TOOLCHAIN mips64el-linux-gnuabi64 COMPILER clang++ FLAGS "-O2" DIRECTIONS nearest)
matrix_row(mips64el-gcc-vendored PLATFORM "mips64el, n64 (qemu)" TOOLCHAIN mips64el-linux-gnuabi64 VENDORED FLAGS "${hostile}" DIRECTIONS nearest)
matrix_row(mips64el-clang-vendored PLATFORM "mips64el, n64 (qemu)" TOOLCHAIN mips64el-linux-gnuabi64 COMPILER clang++ VENDORED FLAGS "${hostile}" DIRECTIONS nearest)
matrix_row(wasm32-clang PLATFORM "wasm32 (Node)" TOOLCHAIN wasm32 FLAGS "-O2" DIRECTIONS nearest)
matrix_row(wasm32-clang-vendored PLATFORM "wasm32 (Node)" TOOLCHAIN wasm32 VENDORED FLAGS "${hostile}" DIRECTIONS nearest)

# The npm package in js/ (its WebAssembly module built from src/e_exp.cpp and,
# for SIMD128, the batch kernel src/batch/exp_batch.cpp) in
# five JavaScript engines: each row's command runs the package's engine
# checks in that engine and prints the stream digest computed through
# expArray, only when every check passed. One setup test builds the module
# and installs the package's locked dev dependencies (npm ci) first.
# WebAssembly rounds to nearest only.
find_program(MATRIX_NODE node)
if(MATRIX_NODE)
    set(js ${PROJECT_SOURCE_DIR}/js)
    add_test(NAME js.setup COMMAND ${js}/scripts/setup.sh WORKING_DIRECTORY ${js})
    set_tests_properties(js.setup PROPERTIES FIXTURES_SETUP js LABELS matrix)
    foreach(engine IN ITEMS "node|Node (V8), WebAssembly" "jsc|JavaScriptCore (jsc shell), WebAssembly"
                            "spidermonkey|SpiderMonkey (js102 shell), WebAssembly"
                            "chromium|Chromium, headless, WebAssembly" "firefox|Firefox ESR, headless, WebAssembly")
        string(REPLACE "|" ";" engine "${engine}")
        list(GET engine 0 name)
        list(GET engine 1 platform)
        matrix_command_row(js-${name} PLATFORM "${platform}" BUILD "npm package" DIRECTIONS nearest
                           COMMAND ${MATRIX_NODE} ${js}/test/engines/run.mjs ${name})
        set_tests_properties(js-${name}.digest.nearest PROPERTIES FIXTURES_REQUIRED js)
    endforeach()
else()
    message(WARNING "No node on PATH: the JavaScript engine rows are not registered")
endif()

# The Go module in go/ (pure Go, no cgo) on every GOARCH it supports: each
# row's command (go/scripts/row) builds the module's test binary for that
# configuration, runs its tests there (the model's cases, NaNs, ExpSlice,
# the examples and the stream digest; directly on x86, under qemu-user, or
# in Node for wasm) and prints the digest the tests computed, only when all
# of them passed. One setup test writes the model's results for the tests
# with repro_oracle first. Go rounds to nearest only.
find_program(MATRIX_GO go)
if(MATRIX_GO)
    set(go_row ${PROJECT_SOURCE_DIR}/go/scripts/row)
    add_test(NAME go.setup COMMAND ${go_row} --setup --oracle $<TARGET_FILE:repro_oracle>)
    set_tests_properties(go.setup PROPERTIES FIXTURES_SETUP go LABELS matrix)
    foreach(row IN ITEMS "amd64|x86-64 (Go)|GOARCH=amd64 GOAMD64=v1"
                         "amd64-v3|x86-64-v3 (FMA) (Go)|GOARCH=amd64 GOAMD64=v3"
                         "386-sse2|i686, SSE2 (Go)|GOARCH=386 GO386=sse2"
                         "386-softfloat|i686, soft float (Go)|GOARCH=386 GO386=softfloat"
                         "arm-5|armel, soft float (Go, qemu)|GOARCH=arm GOARM=5"
                         "arm-7|armhf, VFPv3 (Go, qemu)|GOARCH=arm GOARM=7"
                         "arm64|aarch64 (Go, qemu)|GOARCH=arm64"
                         "ppc64le|ppc64le, POWER8+ (Go, qemu)|GOARCH=ppc64le"
                         "ppc64|ppc64, big-endian (Go, qemu)|GOARCH=ppc64"
                         "s390x|s390x, big-endian (Go, qemu)|GOARCH=s390x"
                         "riscv64|riscv64 (Go, qemu)|GOARCH=riscv64"
                         "loong64|loongarch64 (Go, qemu)|GOARCH=loong64"
                         "mips64le|mips64el (Go, qemu)|GOARCH=mips64le"
                         "wasm-js|wasm, Node (Go)|GOARCH=wasm GOOS=js"
                         "wasm-wasip1|wasm, Node's WASI (Go)|GOARCH=wasm GOOS=wasip1")
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 name)
        list(GET row 1 platform)
        list(GET row 2 flags)
        matrix_command_row(go-${name} PLATFORM "${platform}" BUILD "Go module" FLAGS "${flags}" DIRECTIONS nearest
                           COMMAND ${go_row} ${name})
        set_tests_properties(go-${name}.digest.nearest PROPERTIES FIXTURES_REQUIRED go)
    endforeach()
else()
    message(WARNING "No go on PATH: the Go rows are not registered")
endif()

# The Rust crate (rust/, exp in pure Rust) on each target that
# scripts/rust-targets runs: a setup test builds the row program (and the
# crate's tests) for every target in release, once; each row then runs
# rust/row's exp_stream_digest under the target's runner (qemu-user, Node for
# WebAssembly, qemu-system-arm for the bare Cortex-M4) and prints the digest.
# The targets, their platforms and directions are scripts/rust-targets' list.
find_program(MATRIX_CARGO cargo)
if(MATRIX_CARGO)
    set(rust_targets ${PROJECT_SOURCE_DIR}/scripts/rust-targets)
    execute_process(COMMAND ${rust_targets} list OUTPUT_VARIABLE rust_list RESULT_VARIABLE rust_status)
    if(NOT rust_status EQUAL 0)
        message(FATAL_ERROR "scripts/rust-targets list failed (${rust_status})")
    endif()
    execute_process(COMMAND rustc --version OUTPUT_VARIABLE rustc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" rustc_version "${rustc_version}")
    add_test(NAME rust.setup COMMAND ${rust_targets} build)
    set_tests_properties(rust.setup PROPERTIES FIXTURES_SETUP rust LABELS matrix)
    string(REPLACE "\n" ";" rust_list "${rust_list}")
    foreach(line IN LISTS rust_list)
        string(REPLACE "|" ";" fields "${line}")
        list(LENGTH fields count)
        if(count LESS 4)
            continue()
        endif()
        list(GET fields 0 target)
        list(GET fields 1 platform)
        list(GET fields 2 directions)
        list(GET fields 3 runs)
        if(runs STREQUAL "build")  # built only: no row
            continue()
        endif()
        string(REPLACE "," ";" directions "${directions}")
        matrix_command_row(rust-${target} PLATFORM "${platform}, Rust" BUILD "crate, release, rustc ${rustc_version}"
                           DIRECTIONS ${directions}
                           COMMAND ${rust_targets} row ${target})
        foreach(direction IN LISTS directions)
            set_tests_properties(rust-${target}.digest.${direction} PROPERTIES FIXTURES_REQUIRED rust)
        endforeach()
    endforeach()
else()
    message(WARNING "No cargo on PATH: the Rust crate's rows are not registered")
endif()
