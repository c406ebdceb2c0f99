#pragma once
// What a compose's solve of a region's equations did, for callers and tests
// that must tell a good solver from one that only ends up with the right
// numbers, and why a compose that failed did.

// Why a compose gave no pixels.
enum class ComposeFailure {
    None,
    BrokenRegion,    // the grid does not describe a region that can be blended
    DoesNotFit,      // the region's footprint leaves the target (or there is none)
    OutOfMemory,     // an allocation was refused, or the factor would not fit in memory
    NotConverged,    // neither the iteration nor the factorisation gave usable values
};

struct SolveReport {
    bool converged = false;    // the values are to be used
    int iterations = 0;        // conjugate-gradient steps, refinements included
    int refinements = 0;       // times the residual was recomputed exactly and the solve continued
    double error = 0.0;        // the largest estimated error of a value when the solve ended
    bool factorised = false;   // the iteration did not converge and the factorisation gave the values
    ComposeFailure failure = ComposeFailure::None;
};
