module math_kernel/go

go 1.22
