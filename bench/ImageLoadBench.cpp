// Opening and saving a 100-megapixel photo: the size the editor promises to
// handle, also as a Deflate and an LZW TIFF, whose strips are all decoded
// once as a check before the image is; and opening small files that claim
// a huge image, damaged ones that must be refused cheaply and valid ones
// that must open, with the time and the peak memory each costs.

#include "CxImage.h"
#include "LargeClaimFiles.h"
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

// The photo as a TIFF that libtiff writes under `compression`, in strips of
// eight rows.
bool WritePhotoTiff(const std::string& path, std::uint16_t compression)
{
    const CxImage photo = Photo();
    TIFF* tiff = photo.IsValid() ? TIFFOpen(path.c_str(), "w") : nullptr;
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
    std::vector<BYTE> line(std::size_t(kSide) * 3);
    bool written = true;
    for (std::uint32_t y = 0; y < kSide && written; ++y) {
        // the image's rows run bottom-up and hold blue, green, red
        const BYTE* row = photo.GetRow(long(kSide - 1 - y));
        for (std::size_t x = 0; x < kSide; ++x) {
            line[3 * x] = row[3 * x + 2];
            line[3 * x + 1] = row[3 * x + 1];
            line[3 * x + 2] = row[3 * x];
        }
        written = TIFFWriteScanline(tiff, line.data(), y, 0) >= 0;
    }
    TIFFClose(tiff);
    return written;
}

void LoadTiffPhoto(benchmark::State& state, std::uint16_t compression, const char* name)
{
    const std::string path = ScratchPath(name);
    if (!WritePhotoTiff(path, compression)) {
        state.SkipWithError("the 100-megapixel TIFF could not be written");
        return;
    }
    for (auto _ : state) {
        CxImage image;
        if (!image.Load(path.c_str(), IMAGE_FORMAT_OWN)) {
            state.SkipWithError("the 100-megapixel TIFF did not load");
            break;
        }
        benchmark::DoNotOptimize(image.GetRow(0));
    }
    std::remove(path.c_str());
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

using namespace large_claim;

using FileMaker = QByteArray (*)();

// Loads a small file made by `make` once per iteration: whether it opened,
// and the peak memory the load took beyond what the process held before.
void LoadSmallFile(benchmark::State& state, FileMaker make)
{
    const QByteArray bytes = make();
    const std::string path = ScratchPath("varnelo-bench-small-file");
    if (bytes.isEmpty() || !(std::ofstream(path, std::ios::binary) << bytes.toStdString())) {
        state.SkipWithError("the file could not be made");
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
    state.counters["opened"] = opened;
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    std::remove(path.c_str());
}

// A single strip of junk, a few dozen bytes, claiming the largest image:
// bilevel fax coding, 8-bit RGB for the general-purpose codecs.
QByteArray TinyTiff(TiffShape shape)
{
    return TiffOfPieces(shape, {Junk(30)});
}

#define SMALL_FILE(name, ...)                                                                  \
    BENCHMARK_CAPTURE(LoadSmallFile, name, []() -> QByteArray { return __VA_ARGS__; })         \
        ->Unit(benchmark::kMillisecond)                                                        \
        ->Iterations(1)

// Damaged: each is refused, opened=0.
SMALL_FILE(tiny_tiff_ccitt_g4, TinyTiff(Bilevel(kLargestSide, kLargestSide, COMPRESSION_CCITTFAX4)));
SMALL_FILE(tiny_tiff_lzma, TinyTiff(LargestRgb(COMPRESSION_LZMA)));
SMALL_FILE(tiny_tiff_zstd, TinyTiff(LargestRgb(COMPRESSION_ZSTD)));
SMALL_FILE(tiny_tiff_pixarlog, TinyTiff(LargestRgb(COMPRESSION_PIXARLOG)));
// junk just above a bit for each row
SMALL_FILE(tiff_g4_junk, FaxJunk(kLargestSide, 2100));
// valid for the first 16 MB of rows
SMALL_FILE(tiff_zstd_junk_after_16MB, JunkAfterValidRows(LargestRgb(COMPRESSION_ZSTD), 342, 300));
SMALL_FILE(tiff_lzma_junk_after_16MB, JunkAfterValidRows(LargestRgb(COMPRESSION_LZMA), 342, 300));
SMALL_FILE(tiff_unassociated_alpha_junk_after_first_strip,
           JunkAfterFirstStrip(TiffShape{kLargestSide, kLargestSide, COMPRESSION_LZMA, 8, 4, PHOTOMETRIC_RGB, 0, 0, true},
                               1024, 400));
SMALL_FILE(gif_frame_ending_at_once, GifFrameEndingAtOnce(kLargestSide));
// Valid: each opens, opened=1.
SMALL_FILE(tiff_white_g4_page, WhiteFaxPage(kLargestSide));
SMALL_FILE(tiff_deflate_rows_sharing_one_strip, RowsSharingOneStrip(4000, 3000, COMPRESSION_ADOBE_DEFLATE, 0x80));
SMALL_FILE(gif_one_pixel_frame, GifOnePixelFrame(kLargestSide, 100, 200));
SMALL_FILE(bmp_rle8_ending_at_once, BmpEndingAtOnce(kLargestSide));

BENCHMARK_CAPTURE(LoadPhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-100mp.jpg")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, png, IMAGE_FORMAT_PNG, "varnelo-bench-100mp.png")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, bmp, IMAGE_FORMAT_BMP, "varnelo-bench-100mp.bmp")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadTiffPhoto, tiff_deflate, COMPRESSION_ADOBE_DEFLATE, "varnelo-bench-100mp-deflate.tif")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(LoadTiffPhoto, tiff_lzw, COMPRESSION_LZW, "varnelo-bench-100mp-lzw.tif")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(SavePhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-save.jpg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(SavePhoto, gif, IMAGE_FORMAT_GIF, "varnelo-bench-save.gif")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
