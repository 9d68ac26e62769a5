// SPDX-License-Identifier: MIT

package mathkernel_test

import (
	"fmt"
	"math"

	mathkernel "math_kernel/go"
)

func ExampleExp() {
	e := mathkernel.Exp(1)
	fmt.Println(e, fmt.Sprintf("%#016x", math.Float64bits(e)))
	fmt.Println(mathkernel.Exp(-720)) // a subnormal result, rounded once
	fmt.Println(mathkernel.Exp(710), mathkernel.Exp(math.Inf(-1)))
	// Output:
	// 2.7182818284590455 0x4005bf0a8b14576a
	// 2.0322308024e-313
	// +Inf 0
}

func ExampleExpSlice() {
	values := []float64{0, 1, 2, -1}
	mathkernel.ExpSlice(values, values) // in place
	fmt.Println(values)
	// Output:
	// [1 2.7182818284590455 7.38905609893065 0.36787944117144233]
}

func ExampleSelfCheck() {
	if err := mathkernel.SelfCheck(); err != nil {
		fmt.Println(err)
		return
	}
	fmt.Println("this build gives the library's bits:", mathkernel.DocumentedDigest)
	// Output:
	// this build gives the library's bits: ab6a2bc095a6dbc41e699e7ca5cbcf72510861e8d4b960ddba99a77da04dc1b9
}
