// SPDX-License-Identifier: MIT

package mathkernel

import (
	"os"
	"strings"
	"testing"
)

// The stream digest, computed here, against the documented one, as
// SelfCheck compares them. The log line is what the matrix rows
// (go/scripts/row) report.
func TestSelfCheck(t *testing.T) {
	digest := StreamDigest()
	t.Logf("stream digest %s", digest)
	if err := compareDigest(digest); err != nil {
		t.Fatal(err)
	}
	other := strings.Repeat("0", 64)
	if err := compareDigest(other); err == nil || !strings.Contains(err.Error(), other) ||
		!strings.Contains(err.Error(), DocumentedDigest) {
		t.Errorf("SelfCheck's error for another digest is %v, want one that gives both digests", err)
	}
}

// DocumentedDigest is a copy of the digest in
// reproducibility/expected_digests.txt, which the C test suite derives
// from the MPFR model, and of docs/stability.md's table.
func TestDocumentedDigest(t *testing.T) {
	found := false
	for _, line := range dataLines(t, "reproducibility", "expected_digests.txt") {
		if direction, digest, _ := strings.Cut(line, " "); direction == "nearest" {
			found = true
			if digest != DocumentedDigest {
				t.Errorf("DocumentedDigest is %s, reproducibility/expected_digests.txt gives %s", DocumentedDigest, digest)
			}
		}
	}
	if !found {
		t.Error("reproducibility/expected_digests.txt has no line for nearest")
	}
	stability, err := os.ReadFile(repoFile(t, "docs", "stability.md"))
	if err != nil {
		t.Fatal(err)
	}
	if !strings.Contains(string(stability), "| nearest | `"+DocumentedDigest+"` |") {
		t.Errorf("docs/stability.md does not document %s for nearest", DocumentedDigest)
	}
}

func TestVersionIsTheLibrarys(t *testing.T) {
	text, err := os.ReadFile(repoFile(t, "CMakeLists.txt"))
	if err != nil {
		t.Fatal(err)
	}
	_, rest, found := strings.Cut(string(text), "project(math_kernel")
	_, rest, found2 := strings.Cut(rest, "VERSION ")
	version, _, _ := strings.Cut(rest, "\n")
	if !found || !found2 {
		t.Fatal("CMakeLists.txt has no project(math_kernel VERSION ...)")
	}
	if version = strings.TrimSpace(version); version != Version {
		t.Errorf("Version is %s, CMakeLists.txt's project() %s", Version, version)
	}
}
