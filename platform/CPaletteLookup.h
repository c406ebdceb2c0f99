#pragma once
// Finds the palette entry nearest to a colour, quickly enough to be asked
// once for every pixel of a large photo: entries sorted by green are searched
// outward from the wanted green until no nearer one can follow, and recent
// answers are kept, since neighbouring pixels mostly ask the same.

#include "WinTypes.h"

#include <cstdint>
#include <vector>

class CPaletteLookup {
public:
    // Entries from `first` on take part; indices count from the palette's start.
    CPaletteLookup(const std::vector<RGBQUAD>& palette, int first);
    int Nearest(int blue, int green, int red);

private:
    struct Entry {
        int blue;
        int green;
        int red;
        int index;
    };
    int Search(int blue, int green, int red) const;

    std::vector<Entry> m_byGreen;
    std::vector<std::uint32_t> m_cachedColours;
    std::vector<BYTE> m_cachedIndices;
};
