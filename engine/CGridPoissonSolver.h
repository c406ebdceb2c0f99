#pragma once
// The region's three Poisson equations (one per colour channel, one
// matrix) solved by conjugate gradients preconditioned with a multigrid
// V-cycle. Vectors are kept in the grid's layout (index x * height + y, 0 off
// the region), so the stencil is applied in place of the matrix. The last
// solution (or one the caller wrote) stays as the starting guess of the next
// solve of the same region: a paste that moves a few pixels starts close to
// its answer.
//
// The solution and the residual are double precision; the search direction
// and the residual handed to the preconditioner are single: they only steer
// the iteration, while every update of the solution is matched exactly by
// the update of its residual.

#include "CGridMultigrid.h"
#include "CNumericArray.h"
#include "SolverParameters.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CWorkerTeam;

class CGridPoissonSolver {
public:
    static constexpr int kChannels = CGridMultigrid::kChannels;

    explicit CGridPoissonSolver(const SolverParameters& parameters = SolverParameters{});

    // Sets up the solver for the cells marked in `active` (width x height;
    // none on the grid's outer ring). False, with nothing held, when memory
    // runs out.
    bool Prepare(int width, int height, std::vector<std::uint8_t> active, CWorkerTeam& team);
    void Release();
    bool Prepared() const { return m_mg.Built(); }
    // Where the region's cells lie, and the work over them split in bands.
    const CGridSpans& Spans() const { return m_mg.Spans(); }

    // The caller writes each channel's right-hand side here, in grid
    // layout, before every Solve (a solve leaves its residual here); off the
    // region it must stay 0.
    double* RightHandSide(int c) { return Plane(m_r, c); }
    // Solves every channel from the last solution (from zero after Prepare
    // or a failed solve) until the estimated error of each value is below
    // `tolerance`. False when the tolerance was not reached within the
    // iteration limit or the arithmetic broke down: the solution is then not
    // to be used, and the next solve starts from zero.
    bool Solve(double tolerance, CWorkerTeam& team);
    // Solve with the residual it starts from computed exactly: what the
    // last solution lacks to `tolerance`, rounding errors included, for the
    // same right-hand side written again.
    bool Refine(double tolerance, CWorkerTeam& team);
    const double* Solution(int c) const { return m_x.data() + static_cast<std::size_t>(c) * m_cells; }
    // A solution found elsewhere, written here by the caller, to start the
    // next solve from.
    double* Guess(int c)
    {
        m_hasGuess = true;
        return Plane(m_x, c);
    }
    // The last solve's conjugate-gradient steps, and the largest estimated
    // error of a value when it ended.
    int Iterations() const { return m_iterations; }
    double Error() const { return m_error; }

    // Lets tests drive a caller's fallback: every solve reports that it did
    // not converge, for every instance, until set back.
    static void SimulateNonConvergence(bool fail);

private:
    using ChannelSums = CGridMultigrid::ChannelSums;

    template <typename T>
    T* Plane(CNumericArray<T>& planes, int c) { return planes.data() + static_cast<std::size_t>(c) * m_cells; }
    using PerChannel = std::array<double, kChannels>;

    template <typename Work>
    void ForEachSpan(CWorkerTeam& team, bool liveOnly, const Work& work) const;
    template <typename Sum>
    bool Run(double tolerance, CWorkerTeam& team);
    void ForgetGuess();
    template <typename Sum>
    bool Iterate(double tolerance, CWorkerTeam& team);
    template <typename Sum>
    void ComputeResidual(CWorkerTeam& team);
    void TurnDirection(const PerChannel& beta, CWorkerTeam& team);
    PerChannel DirectionCurvature(CWorkerTeam& team);
    void Step(const PerChannel& alpha, CWorkerTeam& team);
    template <typename Result, typename T>
    Result Product(const T* u, std::size_t i) const;

    SolverParameters m_parameters;
    int m_height = 0;
    std::size_t m_cells = 0;
    std::vector<std::uint8_t> m_active;
    CGridMultigrid m_mg;   // its finest level's spans bound every pass here
    // kChannels planes each: the solution and its residual, the residual as
    // the preconditioner reads it, and the search direction.
    CNumericArray<double> m_x, m_r;
    CNumericArray<float> m_rf, m_p;
    bool m_hasGuess = false;       // x holds a solution to start from; 0 otherwise
    bool m_live[kChannels] = {};   // channels still iterating
    int m_iterations = 0;
    double m_error = 0.0;
};
