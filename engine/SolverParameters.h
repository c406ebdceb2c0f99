#pragma once
// The numbers that steer the blending solver, in one place. A solver takes
// them as a value, today's defaults unless a test or a benchmark asks for
// others; kSolverParameters holds the defaults for the parts that read no
// value of their own.

struct SolverParameters {
    // Conjugate gradients. A solve stops once the estimated error of every
    // value is below its tolerance: the first solve of a compose well below
    // what could change a rounding, a refinement (the residual recomputed
    // exactly, the iteration continued) far below the nearest misses of a
    // half that narrow parts of a region produce.
    double tolerance = 1e-9;
    double refinedTolerance = 1e-13;
    // Multigrid-preconditioned CG gains a digit or more per step on any
    // region; this many steps without reaching the tolerance means
    // something is wrong.
    int maxIterations = 100;
    // Refinement steps after a factorisation's solve, at most: each gains
    // as many digits as the factor is accurate to, six or more.
    int maxRefinements = 3;

    // Multigrid: coarsening stops at a level this small, which is then
    // solved exactly by a dense factorisation.
    int coarsestCells = 400;
    // Chebyshev smoothing of this degree damps the part of the spectrum of
    // D^-1 A in [lambdaMax / smoothedRange, lambdaMax]; what lies below is
    // left to the coarser levels.
    int smoothingDegree = 3;
    double smoothedRange = 8.0;
    // Sweeps that stand in for an exact solve on a coarsest level too large
    // to factor (what is left there is thin, so smoothing reaches it).
    int coarsestSweeps = 4;
};

inline constexpr SolverParameters kSolverParameters{};
