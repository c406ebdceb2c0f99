// Saving a photo as GIF: building its palette and dithering onto it, then
// the whole save, at 12 and 24 megapixels.

#include "CGifPalette.h"
#include "CxImage.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The colour portrait the GIF tests use (python-matplotlib-data), enlarged.
const char* const kPhotoPath = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg";

// Scales the portrait to width x height, ignoring its aspect ratio, and copies it into a 24-bit
// image. If the file cannot be read or the image cannot be made, it returns an empty image, which
// callers catch with IsValid.
CxImage Photo(int width, int height)
{
    CxImage image;
    const QImage photo = QImage(kPhotoPath).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    if (photo.isNull() || !image.Create(DWORD(width), DWORD(height), 24))
        return CxImage();
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(photo.constScanLine(y));
        // The image's rows run bottom-up and hold blue, green, red, so source row y lands in row
        // height - 1 - y with its channels swapped.
        BYTE* dst = image.GetRow(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = BYTE(qBlue(src[x]));
            dst[3 * x + 1] = BYTE(qGreen(src[x]));
            dst[3 * x + 2] = BYTE(qRed(src[x]));
        }
    }
    return image;
}

void BuildPalette(benchmark::State& state)
{
    const CxImage photo = Photo(int(state.range(0)), int(state.range(1)));
    if (!photo.IsValid()) {
        state.SkipWithError("the photo could not be read");
        return;
    }
    // Only the palette's build is timed: each iteration starts from a fresh palette, and passing
    // its first line to DoNotOptimize keeps the build from being optimised away.
    for (auto _ : state) {
        CGifPalette palette;
        if (!palette.Build(photo)) {
            state.SkipWithError("out of memory");
            break;
        }
        benchmark::DoNotOptimize(palette.Line(0));
    }
}

void SaveGif(benchmark::State& state)
{
    const CxImage photo = Photo(int(state.range(0)), int(state.range(1)));
    const std::string path = (std::filesystem::temp_directory_path() / "varnelo-bench-photo.gif").string();
    if (!photo.IsValid()) {
        state.SkipWithError("the photo could not be read");
        return;
    }
    for (auto _ : state) {
        if (!photo.Save(path.c_str(), IMAGE_FORMAT_GIF)) {
            state.SkipWithError("the GIF could not be written");
            break;
        }
    }
    std::remove(path.c_str());
}

// 12 and 24 megapixels, in a camera's 3:2
BENCHMARK(BuildPalette)->Args({4240, 2832})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SaveGif)->Args({4240, 2832})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
