#pragma once
// The region's 5-point Laplacian, written once for the matrix of a copy, the
// iteration's products and the finest multigrid level: 4 at a cell, -1
// towards each of its four neighbours on the region.

#include <cstddef>

inline constexpr double kLaplacianCentre = 4.0;
inline constexpr double kLaplacianNeighbour = -1.0;

// (A u) at row y of the middle column, from the columns left of, at and
// right of it, summed in Result; a neighbour off the region holds 0.
template <typename Result, typename T>
Result LaplacianProduct(const T* left, const T* middle, const T* right, std::ptrdiff_t y)
{
    return static_cast<Result>(kLaplacianCentre) * static_cast<Result>(middle[y]) - static_cast<Result>(middle[y - 1])
           - static_cast<Result>(middle[y + 1]) - static_cast<Result>(left[y]) - static_cast<Result>(right[y]);
}
