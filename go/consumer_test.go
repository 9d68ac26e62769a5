// SPDX-License-Identifier: MIT

package mathkernel

import (
	"debug/elf"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"testing"
)

// A fresh module outside the repository requires this one through a
// replace directive, as a user's program would, and builds a static binary
// with CGO_ENABLED=0 that prints the stream digest and runs SelfCheck.
// Needs the go command: the build machine only.
func TestConsumer(t *testing.T) {
	goCommand, err := exec.LookPath("go")
	if err != nil {
		t.Fatalf("the consumer test needs the go command: %v", err)
	}
	module, err := filepath.Abs(".")
	if err != nil {
		t.Fatal(err)
	}
	dir := t.TempDir()
	files := map[string]string{
		"go.mod": "module consumer\n\ngo 1.22\n\nrequire math_kernel/go v0.0.0\n\nreplace math_kernel/go => " + module + "\n",
		"main.go": `package main

import (
	"fmt"
	"os"

	mathkernel "math_kernel/go"
)

func main() {
	fmt.Println(mathkernel.StreamDigest())
	if err := mathkernel.SelfCheck(); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
`,
	}
	for name, content := range files {
		if err := os.WriteFile(filepath.Join(dir, name), []byte(content), 0o644); err != nil {
			t.Fatal(err)
		}
	}
	binary := filepath.Join(dir, "consumer")
	build := exec.Command(goCommand, "build", "-o", binary, ".")
	build.Dir = dir
	build.Env = append(os.Environ(), "CGO_ENABLED=0", "GOFLAGS=", "GOOS=", "GOARCH=", "GOPROXY=off")
	if output, err := build.CombinedOutput(); err != nil {
		t.Fatalf("building the consumer failed: %v\n%s", err, output)
	}
	executable, err := elf.Open(binary)
	if err != nil {
		t.Fatalf("the consumer is not an ELF executable: %v", err)
	}
	defer executable.Close()
	for _, p := range executable.Progs {
		if p.Type == elf.PT_INTERP || p.Type == elf.PT_DYNAMIC {
			t.Errorf("the consumer is not static: it has a %v program header", p.Type)
		}
	}
	output, err := exec.Command(binary).CombinedOutput()
	if err != nil {
		t.Fatalf("the consumer failed: %v\n%s", err, output)
	}
	if got := strings.TrimSpace(string(output)); got != DocumentedDigest {
		t.Errorf("the consumer printed %q, want the documented digest %s", got, DocumentedDigest)
	}
}
