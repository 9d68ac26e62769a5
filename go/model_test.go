// SPDX-License-Identifier: MIT

package mathkernel

// The tests' access to the repository and to the MPFR model of the
// operation sequence (verification/ in the repository), which is the
// referee of every result: Exp is compared with it, never with itself.
//
// The model is C++ and MPFR, so its results come from its command-line
// tool, repro_oracle evaluate, built by CMake (the matrix preset). Either
// the tests run the oracle (MATH_KERNEL_ORACLE, or the matrix preset's
// build of it, which they build when it is missing) on the arguments they
// use. Where MATH_KERNEL_MODEL_RESULTS names a file, they read the
// oracle's output ("argument result" per line) from it, or write it there
// when it does not exist: a run on the build machine writes it for the
// runs on other architectures (under qemu-user, in Node), where the
// oracle cannot run.

import (
	"bufio"
	"bytes"
	"fmt"
	"math"
	"os"
	"os/exec"
	"path/filepath"
	"strconv"
	"strings"
	"sync"
	"testing"
)

// repoRoot is the repository: the tests run in go/, its parent.
func repoRoot(t testing.TB) string {
	t.Helper()
	root, err := filepath.Abs("..")
	if err != nil {
		t.Fatalf("the repository's folder: %v", err)
	}
	if _, err := os.Stat(filepath.Join(root, "src", "exp_sequence.h")); err != nil {
		t.Fatalf("the tests run in the repository's go/ folder, and %s has no src/exp_sequence.h: %v", root, err)
	}
	return root
}

func repoFile(t testing.TB, parts ...string) string {
	return filepath.Join(append([]string{repoRoot(t)}, parts...)...)
}

// parseBits reads an encoding of 16 hex digits, with or without 0x.
func parseBits(text string) (uint64, error) {
	digits := strings.TrimPrefix(strings.TrimPrefix(text, "0x"), "0X")
	if len(digits) != 16 {
		return 0, fmt.Errorf("%q is not 16 hex digits", text)
	}
	return strconv.ParseUint(digits, 16, 64)
}

// dataLines gives the lines of a data file that are not comments or blank.
func dataLines(t testing.TB, parts ...string) []string {
	t.Helper()
	path := repoFile(t, parts...)
	content, err := os.ReadFile(path)
	if err != nil {
		t.Fatalf("reading %s: %v", path, err)
	}
	var lines []string
	for _, line := range strings.Split(string(content), "\n") {
		line = strings.TrimRight(line, "\r")
		if line != "" && !strings.HasPrefix(line, "#") {
			lines = append(lines, line)
		}
	}
	return lines
}

// The data files' arguments: the first column of each line (the CSV files
// after their header line).
func directedArguments(t testing.TB) []uint64 {
	return columnBits(t, "argument,result,flags,reason", "tests", "data", "exp_directed_cases.csv")
}

func worstArguments(t testing.TB) []uint64 {
	return columnBits(t, "argument_bits,result_bits,error_ulps,argument,range", "tests", "data", "exp_worst_cases.csv")
}

func hardArguments(t testing.TB) []uint64 {
	return columnBits(t, "", "tests", "data", "exp_hard_cases_core_math.txt")
}

func columnBits(t testing.TB, header string, parts ...string) []uint64 {
	t.Helper()
	lines := dataLines(t, parts...)
	name := parts[len(parts)-1]
	if header != "" {
		if len(lines) == 0 || lines[0] != header {
			t.Fatalf("%s: the first line that is not a comment must be %q", name, header)
		}
		lines = lines[1:]
	}
	if len(lines) == 0 {
		t.Fatalf("%s holds no cases", name)
	}
	arguments := make([]uint64, len(lines))
	for i, line := range lines {
		field, _, _ := strings.Cut(line, ",")
		bits, err := parseBits(field)
		if err != nil {
			t.Fatalf("%s: line %q: %v", name, line, err)
		}
		arguments[i] = bits
	}
	return arguments
}

// NaN encodings of every kind, both signs: quiet and signaling, with the
// lowest, a high-word and the highest payloads.
var nanArguments = []uint64{
	0x7FF8000000000000, 0xFFF8000000000000, 0x7FF8000000000001, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
	0x7FF0000000000001, 0xFFF0000000000001, 0x7FF4000000000000, 0xFFF4000000000000, 0x7FF7FFFFFFFFFFFF,
	0x7FF00000FFFFFFFF, 0x7FF0000100000000,
}

// testArguments is every argument the tests compare with the model.
func testArguments(t testing.TB) []uint64 {
	var all []uint64
	all = append(all, directedArguments(t)...)
	all = append(all, worstArguments(t)...)
	all = append(all, hardArguments(t)...)
	return append(all, nanArguments...)
}

var (
	modelOnce    sync.Once
	modelResults map[uint64]uint64
	modelError   error
)

// model gives the model's result under round-to-nearest for every argument
// the tests use.
func model(t testing.TB) map[uint64]uint64 {
	t.Helper()
	arguments := testArguments(t)
	modelOnce.Do(func() {
		var output []byte
		path := os.Getenv("MATH_KERNEL_MODEL_RESULTS")
		if _, err := os.Stat(path); path != "" && err == nil {
			output, modelError = os.ReadFile(path)
		} else {
			output, modelError = runOracle(t, arguments)
			if modelError == nil && path != "" {
				modelError = os.WriteFile(path, output, 0o644)
			}
		}
		if modelError == nil {
			modelResults, modelError = parseModelResults(output)
		}
	})
	if modelError != nil {
		t.Fatalf("the MPFR model's results: %v", modelError)
	}
	for _, a := range arguments {
		if _, ok := modelResults[a]; !ok {
			t.Fatalf("the model's results (MATH_KERNEL_MODEL_RESULTS=%q) lack argument 0x%016X: remove the file, "+
				"and a run on the build machine writes it again", os.Getenv("MATH_KERNEL_MODEL_RESULTS"), a)
		}
	}
	return modelResults
}

func parseModelResults(output []byte) (map[uint64]uint64, error) {
	results := make(map[uint64]uint64)
	scanner := bufio.NewScanner(bytes.NewReader(output))
	for line := 1; scanner.Scan(); line++ {
		fields := strings.Fields(scanner.Text())
		if len(fields) != 2 {
			return nil, fmt.Errorf("line %d is not \"argument result\": %q", line, scanner.Text())
		}
		argument, err := parseBits(fields[0])
		if err == nil {
			var result uint64
			result, err = parseBits(fields[1])
			results[argument] = result
		}
		if err != nil {
			return nil, fmt.Errorf("line %d: %v", line, err)
		}
	}
	if len(results) == 0 {
		return nil, fmt.Errorf("no results")
	}
	return results, scanner.Err()
}

// runOracle evaluates the model on the arguments with repro_oracle.
func runOracle(t testing.TB, arguments []uint64) ([]byte, error) {
	root := repoRoot(t)
	oracle := os.Getenv("MATH_KERNEL_ORACLE")
	if oracle == "" {
		oracle = filepath.Join(root, "build", "matrix", "reproducibility", "oracle", "repro_oracle")
		if _, err := os.Stat(oracle); err != nil {
			for _, args := range [][]string{{"--preset", "matrix"}, {"--build", "--preset", "matrix"}} {
				command := exec.Command("cmake", args...)
				command.Dir = root
				if output, err := command.CombinedOutput(); err != nil {
					return nil, fmt.Errorf("building repro_oracle (cmake %s) failed: %v\n%s",
						strings.Join(args, " "), err, output)
				}
			}
		}
	}
	var list strings.Builder
	for _, a := range arguments {
		fmt.Fprintf(&list, "%016X\n", a)
	}
	command := exec.Command(oracle, "evaluate", "--round", "nearest")
	command.Stdin = strings.NewReader(list.String())
	var stderr bytes.Buffer
	command.Stderr = &stderr
	output, err := command.Output()
	if err != nil {
		return nil, fmt.Errorf("%s evaluate failed: %v: %s", oracle, err, stderr.String())
	}
	return output, nil
}

func isNaNBits(bits uint64) bool { return math.IsNaN(math.Float64frombits(bits)) }

// sameResult: equal encodings, or two NaNs (a NaN's sign and payload are
// the platform's; TestNaN checks them).
func sameResult(got, want uint64) bool {
	return got == want || (isNaNBits(got) && isNaNBits(want))
}
