// SPDX-License-Identifier: MIT

package mathkernel

import (
	"bufio"
	"encoding/hex"
	"os"
	"os/exec"
	"path/filepath"
	"regexp"
	"strings"
	"testing"
)

// The machine code of the package, for every GOARCH the module supports,
// holds no fused multiply-add. Go allows the compiler to fuse a*b + c, and
// does so on arm64, ppc64, ppc64le, s390x, riscv64, loong64 and amd64 with
// GOAMD64=v3; the float64() conversions in exp.go prevent it.
//
// arm with GOARM=7 is different: there the compiler combines a product and
// a sum into VMLA or VMLS (MULAD, MULSD), even through the conversions.
// Those are not fused: they round the product, then the sum, so they give
// the bits of the two operations (the rows under qemu-arm check the
// results). The check forbids arm's fused VFMA forms (FMULAD and the like)
// and lists the multiply-accumulates it finds in the log.
//
// Each configuration builds the package archive and reads its instructions
// twice: from the disassembly (go tool objdump of the archive) and from the
// compiler's own listing (-gcflags=-S), which also covers mips64le and
// wasm, where objdump has no disassembler, and names the VEX-encoded FMA
// instructions of amd64, which objdump's x86 decoder misreads. On x86 the
// disassembly's bytes are also searched for the VEX FMA opcodes themselves.
//
// A control package, testdata/fused, computes a*b + c, a*b - c and c - a*b
// without conversions: on the architectures that fuse, the same check must
// find fused instructions in it, in each source it reads, so the patterns
// are known to match what the tools print; elsewhere it must find the
// plain multiplication.
//
// This test needs the go command and runs on the build machine only (the
// cross-architecture runs skip it by name).

type fusedConfig struct {
	name  string
	env   []string
	fuses bool // the compiler fuses the control's operations
}

var fusedConfigs = []fusedConfig{
	{"amd64", []string{"GOARCH=amd64", "GOAMD64=v1"}, false},
	{"amd64-v3", []string{"GOARCH=amd64", "GOAMD64=v3"}, true},
	{"386-sse2", []string{"GOARCH=386", "GO386=sse2"}, false},
	{"386-softfloat", []string{"GOARCH=386", "GO386=softfloat"}, false},
	{"arm-5", []string{"GOARCH=arm", "GOARM=5"}, false},
	{"arm-7", []string{"GOARCH=arm", "GOARM=7"}, false},
	{"arm64", []string{"GOARCH=arm64"}, true},
	{"ppc64le", []string{"GOARCH=ppc64le"}, true},
	{"ppc64", []string{"GOARCH=ppc64"}, true},
	{"s390x", []string{"GOARCH=s390x"}, true},
	{"riscv64", []string{"GOARCH=riscv64"}, true},
	{"loong64", []string{"GOARCH=loong64"}, true},
	{"mips64le", []string{"GOARCH=mips64le"}, false},
	{"wasm-wasip1", []string{"GOARCH=wasm", "GOOS=wasip1"}, false},
	{"wasm-js", []string{"GOARCH=wasm", "GOOS=js"}, false},
}

// The fused floating-point instructions of each architecture, as Go's
// tools name them; integer multiply-add instructions (arm64 MADD/MSUB, arm
// MULA) and arm's unfused multiply-accumulates do not match.
var fusedMnemonics = map[string]*regexp.Regexp{
	"amd64":    regexp.MustCompile(`^VFN?M(ADD|SUB)`),
	"386":      regexp.MustCompile(`^VFN?M(ADD|SUB)`),
	"arm":      regexp.MustCompile(`^FN?MUL[AS][DF]$`),
	"arm64":    regexp.MustCompile(`^(FN?M(ADD|SUB)[SD]|VFML[AS])$`),
	"ppc64":    regexp.MustCompile(`^(FN?M(ADD|SUB)S?(CC)?|X[SV]N?M(ADD|SUB)[AM][DS]P)$`),
	"ppc64le":  regexp.MustCompile(`^(FN?M(ADD|SUB)S?(CC)?|X[SV]N?M(ADD|SUB)[AM][DS]P)$`),
	"s390x":    regexp.MustCompile(`^(FN?M(ADD|SUB)S?|MA[DE]BR?|MS[DE]BR?|V?W?FN?M[AS]([DS]B)?)$`),
	"riscv64":  regexp.MustCompile(`^FN?M(ADD|SUB)[SD]$`),
	"loong64":  regexp.MustCompile(`^X?V?FN?M(ADD|SUB)[SD]$`),
	"mips64le": regexp.MustCompile(`^N?M(ADD|SUB)[DFS]$`),
	"wasm":     regexp.MustCompile(`(?i)(fma|madd|nmadd)`),
}

// The plain binary64 multiplication, which the control must show where
// nothing is fused; with soft float it is a call, on arm-7 a VMLA or VMLS.
var multiplyMnemonics = map[string]*regexp.Regexp{
	"amd64": regexp.MustCompile(`^MULSD$`), "386": regexp.MustCompile(`^(MULSD|CALL)$`),
	"arm": regexp.MustCompile(`^(MULD|MULAD|MULSD|CALL|BL)$`), "mips64le": regexp.MustCompile(`^MULD$`),
	"wasm": regexp.MustCompile(`^F64Mul$`),
}

// instruction is one instruction of a listing: its function, mnemonic and
// (from the disassembly) its bytes.
type instruction struct {
	function, mnemonic string
	bytes              []byte
}

var (
	// objdump: "TEXT pkg.F(SB) file", then "  file.go:6\t0x1099\t\t1f400820\t\tFMADDD F0, ...".
	objdumpText        = regexp.MustCompile(`^TEXT (\S+)\(SB\)`)
	objdumpInstruction = regexp.MustCompile(`^\s+\S+:\d+\s+0x[0-9a-f]+\s+([0-9a-f]+)\s+(\S+)`)
	// -S: "pkg.F STEXT ...", then "\t0x0008 00008 (file.go:6)\tMULD\tF1, F0, F0".
	listingText        = regexp.MustCompile(`^(\S+) STEXT`)
	listingInstruction = regexp.MustCompile(`^\t0x[0-9a-f]+ \d+ \([^)]*\)\t(\S+)`)
)

func readInstructions(t *testing.T, output string, text, line *regexp.Regexp, withBytes bool) []instruction {
	var list []instruction
	function := ""
	scanner := bufio.NewScanner(strings.NewReader(output))
	scanner.Buffer(make([]byte, 1<<20), 1<<20)
	for scanner.Scan() {
		if m := text.FindStringSubmatch(scanner.Text()); m != nil {
			function = m[1]
		} else if m := line.FindStringSubmatch(scanner.Text()); m != nil && function != "" {
			in := instruction{function: function}
			if withBytes {
				in.mnemonic = m[2]
				var err error
				if in.bytes, err = hex.DecodeString(m[1]); err != nil {
					t.Fatalf("objdump line %q: %v", scanner.Text(), err)
				}
			} else {
				in.mnemonic = m[1]
			}
			list = append(list, in)
		}
	}
	return list
}

// vexFused finds a VEX-encoded FMA instruction (map 0F38, opcodes
// 0x96-0x9F, 0xA6-0xAF, 0xB6-0xBF) in a function's bytes.
func vexFused(code []byte) bool {
	for i := 0; i+3 < len(code); i++ {
		op := code[i+3]
		if code[i] == 0xC4 && code[i+1]&0x1F == 0x02 && op>>4 >= 0x9 && op>>4 <= 0xB && op&0xF >= 6 {
			return true
		}
	}
	return false
}

// machineCode builds the package in dir for the configuration and returns
// its instructions by source: "listing", and "disassembly" where objdump
// has a disassembler for the architecture.
func machineCode(t *testing.T, goCommand, dir string, c fusedConfig) map[string][]instruction {
	archive := filepath.Join(t.TempDir(), "package.a")
	build := exec.Command(goCommand, "build", "-gcflags=-S", "-o", archive, ".")
	build.Dir = dir
	build.Env = append(os.Environ(), append([]string{"CGO_ENABLED=0", "GOFLAGS="}, c.env...)...)
	listing, err := build.CombinedOutput()
	if err != nil {
		t.Fatalf("%s: go build in %s failed: %v\n%s", c.name, dir, err, listing)
	}
	sources := map[string][]instruction{
		"listing": readInstructions(t, string(listing), listingText, listingInstruction, false),
	}
	disassembly, err := exec.Command(goCommand, "tool", "objdump", archive).CombinedOutput()
	if strings.Contains(string(disassembly), "unsupported architecture") {
		return sources
	}
	if err != nil {
		t.Fatalf("%s: go tool objdump failed: %v\n%s", c.name, err, disassembly)
	}
	sources["disassembly"] = readInstructions(t, string(disassembly), objdumpText, objdumpInstruction, true)
	return sources
}

// fusedIn lists the fused instructions of the functions whose name starts
// with prefix, and the mnemonics seen.
func fusedIn(arch, prefix string, list []instruction) (fused []string, functions map[string]bool, mnemonics map[string]bool) {
	functions, mnemonics = map[string]bool{}, map[string]bool{}
	code := map[string][]byte{}
	for _, in := range list {
		if !strings.HasPrefix(in.function, prefix) {
			continue
		}
		functions[in.function] = true
		mnemonics[in.mnemonic] = true
		code[in.function] = append(code[in.function], in.bytes...)
		if fusedMnemonics[arch].MatchString(strings.ToUpper(in.mnemonic)) ||
			arch == "wasm" && fusedMnemonics[arch].MatchString(in.mnemonic) {
			fused = append(fused, in.function+": "+in.mnemonic)
		}
	}
	if arch == "amd64" || arch == "386" {
		for function, bytes := range code {
			if vexFused(bytes) {
				fused = append(fused, function+": VEX FMA opcode in the bytes")
			}
		}
	}
	return fused, functions, mnemonics
}

func goarch(c fusedConfig) string {
	for _, e := range c.env {
		if v, ok := strings.CutPrefix(e, "GOARCH="); ok {
			return v
		}
	}
	return ""
}

func TestNoFusedMultiplyAdd(t *testing.T) {
	goCommand, err := exec.LookPath("go")
	if err != nil {
		t.Fatalf("the machine-code check needs the go command: %v", err)
	}
	for _, c := range fusedConfigs {
		t.Run(c.name, func(t *testing.T) {
			t.Parallel()
			arch := goarch(c)
			// The control first: the check sees fusion where the compiler fuses.
			for source, list := range machineCode(t, goCommand, filepath.Join("testdata", "fused"), c) {
				fused, functions, mnemonics := fusedIn(arch, "fused.", list)
				if len(functions) != 3 {
					t.Fatalf("%s: the control's %s has functions %v, want its three", c.name, source, functions)
				}
				if c.fuses && len(fused) == 0 {
					t.Errorf("%s: the %s of the control shows no fused instruction, so the check cannot see one "+
						"(mnemonics %v)", c.name, source, mnemonics)
				}
				if !c.fuses {
					if len(fused) != 0 {
						t.Errorf("%s: the %s of the control shows %v where the compiler does not fuse", c.name, source, fused)
					}
					plain := false
					for m := range mnemonics {
						plain = plain || multiplyMnemonics[arch].MatchString(m)
					}
					if !plain {
						t.Errorf("%s: the %s of the control shows no multiplication (mnemonics %v)", c.name, source, mnemonics)
					}
				}
			}
			sources := machineCode(t, goCommand, ".", c)
			if arch != "mips64le" && arch != "wasm" && sources["disassembly"] == nil {
				t.Errorf("%s: objdump gave no disassembly", c.name)
			}
			for source, list := range sources {
				fused, functions, _ := fusedIn(arch, "math_kernel/go.", list)
				for _, name := range []string{"math_kernel/go.Exp", "math_kernel/go.ExpSlice", "math_kernel/go.StreamDigest"} {
					if !functions[name] {
						t.Errorf("%s: the %s has no %s (functions: %v)", c.name, source, name, functions)
					}
				}
				if len(fused) != 0 {
					t.Errorf("%s: the %s of the package has fused instructions: %v", c.name, source, fused)
				}
				if arch == "arm" {
					accumulates := 0
					for _, in := range list {
						if in.mnemonic == "MULAD" || in.mnemonic == "MULSD" {
							accumulates++
						}
					}
					t.Logf("%s: the %s has %d unfused multiply-accumulates (MULAD, MULSD)", c.name, source, accumulates)
				}
			}
		})
	}
}
