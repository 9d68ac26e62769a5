// SPDX-License-Identifier: MIT

// Package fused is the control of the machine-code check: a product added,
// subtracted and negated without conversions, which the compiler fuses
// where the architecture has fused multiply-add.
package fused

func MultiplyAdd(a, b, c float64) float64 { return a*b + c }

func MultiplySubtract(a, b, c float64) float64 { return a*b - c }

func SubtractProduct(a, b, c float64) float64 { return c - a*b }
