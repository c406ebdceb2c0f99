#pragma once
// A sparse matrix in compressed-column form; for the region's Laplacian only
// the lower triangle of the symmetric matrix is stored (flags CCS_SYMMETRIC_LOWER).

enum : int {
    CCS_LOWER = 1,
    CCS_SYMMETRIC = 8,
    CCS_DOUBLE = 2048,
    CCS_SYMMETRIC_LOWER = CCS_DOUBLE | CCS_SYMMETRIC | CCS_LOWER,  // 2057
};

struct CcsMatrix {
    int n = 0;                  // columns
    int m = 0;                  // rows
    int flags = 0;
    int* colptr = nullptr;      // n + 1 column starts
    int* rowind = nullptr;      // row of each stored entry
    double* values = nullptr;   // value of each stored entry
};
