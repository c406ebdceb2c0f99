#include "RegionCopy.h"

#include "CBlendSolver.h"

#include <climits>

namespace {

constexpr std::int64_t kMaxCells = INT_MAX / 3;

}  // namespace

bool IsCopyableBox(std::int64_t width, std::int64_t height)
{
    // Divided rather than multiplied, so that no box can overflow the test.
    return width >= 1 && height >= 1 && width <= kMaxCells && height <= kMaxCells / width;
}

bool StoreRegion(CBlendSolver& staged, const std::vector<POINT>& outline, POINT origin, CBlendSolver* solver)
{
    staged.SetOutline(outline);
    staged.SetOrigin(origin);
    if (!staged.CheckRegion())
        return false;
    solver->TakeRegion(staged);
    return true;
}
