module fused

go 1.22
