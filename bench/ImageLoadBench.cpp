// Opening and saving a 100-megapixel photo: the size the editor promises to
// handle; and refusing tiny TIFFs that claim a huge image, with the time and
// the peak memory a refusal costs.

#include "CxImage.h"
#include "PeakResident.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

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

struct TiffKind {
    std::uint16_t compression;
    std::uint16_t bitsPerSample;
    std::uint16_t samplesPerPixel;
    std::uint16_t photometric;
};

// A TIFF of 16384 by 16384 pixels in one strip of a few dozen bytes that are
// no valid data of the compression.
bool WriteTinyTiff(const std::string& path, const TiffKind& kind)
{
    constexpr std::uint32_t kSide = 16384;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSide);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
    std::vector<std::uint8_t> junk(30);
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = std::uint8_t(0x5A ^ (i * 37));
    const bool written = TIFFWriteRawStrip(tiff, 0, junk.data(), tmsize_t(junk.size())) >= 0;
    TIFFClose(tiff);
    return written;
}

void RefuseTinyTiff(benchmark::State& state, TiffKind kind)
{
    const std::string path = ScratchPath("varnelo-bench-tiny.tif");
    if (!WriteTinyTiff(path, kind)) {
        state.SkipWithError("the tiny TIFF could not be written");
        return;
    }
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
    state.counters["file_bytes"] = double(std::filesystem::file_size(path));
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    std::remove(path.c_str());
}

// Bilevel fax coding, and 8-bit RGB for the general-purpose codecs.
BENCHMARK_CAPTURE(RefuseTinyTiff, ccitt_g4, TiffKind{COMPRESSION_CCITTFAX4, 1, 1, PHOTOMETRIC_MINISWHITE})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(RefuseTinyTiff, lzma, TiffKind{COMPRESSION_LZMA, 8, 3, PHOTOMETRIC_RGB})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(RefuseTinyTiff, zstd, TiffKind{COMPRESSION_ZSTD, 8, 3, PHOTOMETRIC_RGB})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(RefuseTinyTiff, pixarlog, TiffKind{COMPRESSION_PIXARLOG, 8, 3, PHOTOMETRIC_RGB})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(LoadPhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-100mp.jpg")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, png, IMAGE_FORMAT_PNG, "varnelo-bench-100mp.png")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, bmp, IMAGE_FORMAT_BMP, "varnelo-bench-100mp.bmp")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(SavePhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-save.jpg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(SavePhoto, gif, IMAGE_FORMAT_GIF, "varnelo-bench-save.gif")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
