// Opening and saving a 100-megapixel photo: the size the editor promises to
// handle; and refusing tiny TIFFs that claim a huge image, with the time and
// the peak memory a refusal costs.

#include "CxImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSide = 10000;   // 100 megapixels

std::string ScratchPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// A smooth picture with some detail, so the encoders have real work.
CxImage Photo()
{
    CxImage image;
    if (!image.Create(kSide, kSide, 24))
        return image;
    for (long y = 0; y < long(kSide); ++y) {
        BYTE* row = image.GetRow(y);
        for (long x = 0; x < long(kSide); ++x) {
            row[3 * x] = BYTE(x / 40);
            row[3 * x + 1] = BYTE(y / 40);
            row[3 * x + 2] = BYTE((x ^ y) & 0xFF);
        }
    }
    return image;
}

// The file is written once per format and removed at exit.
const std::string& PhotoFile(DWORD type, const char* name)
{
    static std::string paths[8];
    std::string& path = paths[type];
    if (path.empty()) {
        path = ScratchPath(name);
        if (!Photo().Save(path.c_str(), type))
            path = "(could not be written)";
        std::atexit([] {
            for (const std::string& p : paths)
                if (!p.empty())
                    std::remove(p.c_str());
        });
    }
    return path;
}

void LoadPhoto(benchmark::State& state, DWORD type, const char* name)
{
    const std::string& path = PhotoFile(type, name);
    for (auto _ : state) {
        CxImage image;
        if (!image.Load(path.c_str(), IMAGE_FORMAT_OWN)) {
            state.SkipWithError("the 100-megapixel file did not load");
            break;
        }
        benchmark::DoNotOptimize(image.GetRow(0));
    }
}

void SavePhoto(benchmark::State& state, DWORD type, const char* name)
{
    const CxImage photo = Photo();
    const std::string path = ScratchPath(name);
    for (auto _ : state) {
        if (!photo.Save(path.c_str(), type)) {
            state.SkipWithError("the 100-megapixel file could not be written");
            break;
        }
    }
    std::remove(path.c_str());
}

// The process's peak resident memory since the last reset, in bytes.
long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Append(std::vector<char>& bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(char((value >> (8 * i)) & 0xFF));
}

// A little-endian TIFF of 16384 by 16384 pixels in one strip of a few dozen
// bytes that are no valid data of the compression.
struct TiffKind {
    std::uint16_t compression;
    std::uint16_t bitsPerSample;
    std::uint16_t samplesPerPixel;
    std::uint16_t photometric;
};

std::vector<char> TinyTiff(const TiffKind& kind)
{
    constexpr std::uint32_t kSide = 16384;
    constexpr std::uint32_t kStripBytes = 30;
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;   // 3 SHORT, 4 LONG
        std::uint32_t value;
    };
    const Entry entries[] = {{256, 4, kSide},
                             {257, 4, kSide},
                             {258, 3, kind.bitsPerSample},
                             {259, 3, kind.compression},
                             {262, 3, kind.photometric},
                             {273, 4, 0},
                             {277, 3, kind.samplesPerPixel},
                             {278, 4, kSide},
                             {279, 4, kStripBytes}};
    const std::uint32_t count = sizeof entries / sizeof entries[0];
    const std::uint32_t dataAt = 8 + 2 + count * 12 + 4;
    std::vector<char> bytes{'I', 'I', '*', '\0'};
    Append(bytes, 8, 4);
    Append(bytes, count, 2);
    for (const Entry& e : entries) {
        Append(bytes, e.tag, 2);
        Append(bytes, e.type, 2);
        Append(bytes, 1, 4);
        Append(bytes, e.tag == 273 ? dataAt : e.value, 4);
    }
    Append(bytes, 0, 4);
    for (std::uint32_t i = 0; i < kStripBytes; ++i)
        bytes.push_back(char(0x5A ^ (i * 37)));
    return bytes;
}

void RefuseTinyTiff(benchmark::State& state, TiffKind kind)
{
    const std::string path = ScratchPath("varnelo-bench-tiny.tif");
    const std::vector<char> bytes = TinyTiff(kind);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    long long peak = 0;
    bool opened = false;
    for (auto _ : state) {
        ResetPeakResident();
        const long long before = PeakResidentBytes();
        CxImage image;
        opened = image.Load(path.c_str(), IMAGE_FORMAT_OWN) || opened;
        peak = std::max(peak, PeakResidentBytes() - before);
    }
    // A refusal is the expected outcome; an opened file is junk taken for an image.
    state.counters["opened"] = opened;
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    std::remove(path.c_str());
}

// Bilevel fax coding, and 8-bit RGB for the general-purpose codecs.
BENCHMARK_CAPTURE(RefuseTinyTiff, ccitt_g4, TiffKind{4, 1, 1, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RefuseTinyTiff, lzma, TiffKind{34925, 8, 3, 2})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RefuseTinyTiff, zstd, TiffKind{50000, 8, 3, 2})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RefuseTinyTiff, pixarlog, TiffKind{32909, 8, 3, 2})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(LoadPhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-100mp.jpg")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, png, IMAGE_FORMAT_PNG, "varnelo-bench-100mp.png")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, bmp, IMAGE_FORMAT_BMP, "varnelo-bench-100mp.bmp")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(SavePhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-save.jpg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(SavePhoto, gif, IMAGE_FORMAT_GIF, "varnelo-bench-save.gif")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
