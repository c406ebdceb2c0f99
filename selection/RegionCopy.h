#pragma once
// What the copies of all selectors share: the largest box that can be
// copied, and the last step, which hands a region built apart to the blend
// solver only once it is whole, so that a copy that fails keeps the region
// copied before.

#include "WinTypes.h"

#include <cstdint>
#include <vector>

class CBlendSolver;

// Whether a box of width x height pixels fits a grid: the solver numbers its
// cells' unknowns in 32 bits, and the region's matrix holds up to three
// entries per unknown, counted in an int.
bool IsCopyableBox(std::int64_t width, std::int64_t height);

// Gives staged, whose grid is filled, the outline and the origin and checks
// it; only a region that passes becomes the solver's. False leaves the
// solver's region as it was.
bool StoreRegion(CBlendSolver& staged, const std::vector<POINT>& outline, POINT origin, CBlendSolver* solver);
