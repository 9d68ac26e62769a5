// SPDX-License-Identifier: MIT
#ifndef MATH_KERNEL_GO_CEXP_LOOPS_H
#define MATH_KERNEL_GO_CEXP_LOOPS_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
double __ieee754_exp(double x);
void mk_exp_throughput(const double* x, double* y, size_t n);
// Each argument adds the previous result times zero, so calls run one after another; n = 0 returns
// 0.0.
double mk_exp_latency(const double* x, size_t n, double zero);
#ifdef __cplusplus
}
#endif
#endif
