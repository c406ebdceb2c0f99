#pragma once
// What a solve of a region's equations did, for callers and tests that must
// tell a good solver from one that only ends up with the right numbers.

struct SolveReport {
    bool converged = false;    // the values are to be used
    int iterations = 0;        // conjugate-gradient steps, refinements included
    int refinements = 0;       // times the residual was recomputed exactly and the solve continued
    double error = 0.0;        // the largest estimated error of a value when the solve ended
    bool factorised = false;   // the iteration did not converge and the factorisation gave the values
};
