// Opening and saving a 100-megapixel photo: the size the editor promises to handle.

#include "CxImage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

BENCHMARK_CAPTURE(LoadPhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-100mp.jpg")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, png, IMAGE_FORMAT_PNG, "varnelo-bench-100mp.png")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(LoadPhoto, bmp, IMAGE_FORMAT_BMP, "varnelo-bench-100mp.bmp")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(SavePhoto, jpeg, IMAGE_FORMAT_JPEG, "varnelo-bench-save.jpg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(SavePhoto, gif, IMAGE_FORMAT_GIF, "varnelo-bench-save.gif")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
