#pragma once
// What an image file's header claims, learnt without decoding a pixel, and
// why a file is refused. A loader compares the claim with the file before it
// allocates anything, so a few bytes that claim a huge image cost nothing.

#include <cstddef>
#include <cstdint>
#include <span>

using FileBytes = std::span<const std::uint8_t>;

enum class ImageFileFailure {
    None,
    NotAnImage,          // not a file of the five formats
    TooLarge,            // larger than the editor takes on
    ClaimsMoreThanHeld,  // the file is too small for the image it claims
    Damaged,             // the data breaks off or does not decode
    OutOfMemory,
};

struct ImageFileClaim {
    bool readable = false;        // a header was found and understood
    std::int64_t width = 0;
    std::int64_t height = 0;
    // The smallest file that could hold such an image: exact where the data
    // is stored as it is, the best case of the compression otherwise, and 0
    // where a compression (or run-length escapes) can code a blank image in
    // a few bytes whatever its size.
    std::int64_t leastBytes = 0;
    // The data runs to its proper end inside the file, or lacks only an end
    // that a decoder does without; where it is decoded before the image is
    // allocated (TIFF), it decodes without a report of damage. Formats whose
    // decoder reports a cut-short file itself leave this true.
    bool complete = true;
};

// Little- and big-endian fields of a header; 0 past the end of the file.
inline std::uint32_t ReadLittle(FileBytes bytes, std::size_t at, int length)
{
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | (at + i < bytes.size() ? bytes[at + i] : 0);
    return value;
}

inline std::uint32_t ReadBig(FileBytes bytes, std::size_t at, int length)
{
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | (at + i < bytes.size() ? bytes[at + i] : 0);
    return value;
}
