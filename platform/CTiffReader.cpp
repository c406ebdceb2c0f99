#include "CTiffReader.h"

#include "CxImage.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

using Source = CTiffReader::Source;

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    Source* source = static_cast<Source*>(handle);
    const std::uint64_t left = source->bytes.size() - std::min<std::uint64_t>(source->at, source->bytes.size());
    const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(std::max<tmsize_t>(size, 0)), left);
    std::memcpy(buffer, source->bytes.data() + source->at, count);
    source->at += count;
    return tmsize_t(count);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    Source* source = static_cast<Source*>(handle);
    const std::uint64_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->bytes.size() : 0;
    source->at = base + offset;
    return source->at;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return static_cast<Source*>(handle)->bytes.size();
}

// A refused file is reported by the result, not on the console.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// The decoded image as the strips hold it: all samples of all rows, with
// chroma counted as subsampled.
std::int64_t StoredBytes(TIFF* tiff, std::uint32_t height)
{
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // separate planes: this is one plane's
    const std::int64_t bytes = std::int64_t(TIFFVStripSize64(tiff, height));
    return planar == PLANARCONFIG_SEPARATE ? bytes * samples : bytes;
}

// The smallest that a file's strips can be, compressed as the file says, for
// stored bytes of decoded samples, pixels pixels and rows rows; none where
// the compression has no useful bound.
std::optional<std::int64_t> LeastStripBytes(std::uint16_t compression, std::int64_t stored, std::int64_t pixels,
                                            std::int64_t rows)
{
    switch (compression) {
    case COMPRESSION_NONE: return stored;
    case COMPRESSION_PACKBITS: return stored / 64;          // two bytes repeat one 128 times
    case COMPRESSION_LZW: return stored * 12 / 8 / 4096;    // a 12-bit code for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return stored / 1032;         // two bits for a 258-byte match
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return pixels / 64 / 8;         // a bit for each 8x8 block
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return rows / 8;            // a bit for each row
    default: return std::nullopt;
    }
}

// The first strip or tile decodes without error: where a compression has no
// bound, a few bytes that claim a huge image are refused before it is
// allocated. Only its first rows, up to a few megabytes, are decoded.
bool FirstStripDecodes(TIFF* tiff)
{
    constexpr tmsize_t kMostBytes = tmsize_t(16) << 20;
    const bool tiled = TIFFIsTiled(tiff);
    const tmsize_t whole = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const tmsize_t row = tiled ? TIFFTileRowSize(tiff) : TIFFScanlineSize(tiff);
    if (whole <= 0 || row <= 0)
        return false;
    // whole rows, for the predictors' sake
    const tmsize_t size = std::min(whole, std::max(row, kMostBytes / row * row));
    // not cleared: a decoder that fails at once touches little of it
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::size_t(size)]);
    if (!buffer)
        return false;
    const tmsize_t decoded = tiled ? TIFFReadEncodedTile(tiff, 0, buffer.get(), size)
                                   : TIFFReadEncodedStrip(tiff, 0, buffer.get(), size);
    return decoded == size;
}

// Every strip or tile lies inside the file.
bool StripsLieInside(TIFF* tiff, std::uint64_t fileBytes)
{
    const std::uint32_t strips = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t i = 0; i < strips; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &error);
        const std::uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff, i, &error);
        if (error || offset > fileBytes || bytes > fileBytes - offset)
            return false;
    }
    return true;
}

bool StoresUnassociatedAlpha(TIFF* tiff)
{
    std::uint16_t count = 0;
    std::uint16_t* samples = nullptr;
    std::uint16_t bits = 0;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    return TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &samples) && count > 0
        && samples[0] == EXTRASAMPLE_UNASSALPHA && bits == 8 && format == SAMPLEFORMAT_UINT;
}

void CopyRaster(const std::vector<std::uint32_t>& raster, CxImage& image)
{
    const std::size_t width = std::size_t(image.GetWidth());
    for (long row = 0; row < image.GetHeight(); ++row) {
        const std::uint32_t* src = raster.data() + std::size_t(row) * width;
        BYTE* dst = image.GetRow(row);
        BYTE* alpha = image.GetAlphaRow(row);
        for (std::size_t x = 0; x < width; ++x) {
            dst[3 * x] = BYTE(TIFFGetB(src[x]));
            dst[3 * x + 1] = BYTE(TIFFGetG(src[x]));
            dst[3 * x + 2] = BYTE(TIFFGetR(src[x]));
            alpha[x] = BYTE(TIFFGetA(src[x]));
        }
    }
}

// Rows as the file stores them, whatever its Orientation tag says, as every
// other TIFF is read; the raster's rows run bottom-up, as the image's do.
bool ReadRasterAsStored(TIFF* tiff, std::vector<std::uint32_t>& raster)
{
    char message[1024];
    TIFFRGBAImage rgba;
    const int stopOnError = 1;
    if (!TIFFRGBAImageBegin(&rgba, tiff, stopOnError, message))
        return false;
    rgba.orientation = ORIENTATION_TOPLEFT;
    rgba.req_orientation = ORIENTATION_BOTLEFT;
    const int read = TIFFRGBAImageGet(&rgba, raster.data(), rgba.width, rgba.height);
    TIFFRGBAImageEnd(&rgba);
    return read != 0;
}

} // namespace

CTiffReader::~CTiffReader()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

ImageFileClaim CTiffReader::Open(FileBytes file)
{
    ImageFileClaim claim;
    m_source = Source{file};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return claim;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // "m": no memory mapping, all reads go through ReadProc
    m_tiff = TIFFClientOpenExt("image", "rm", &m_source, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                               nullptr, nullptr, options);
    TIFFOpenOptionsFree(options);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!m_tiff || !TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height))
        return claim;
    claim.width = width;
    claim.height = height;
    claim.readable = width > 0 && height > 0;
    if (!claim.readable || !CxImage::IsManageableSize(width, height))
        return claim;

    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_COMPRESSION, &compression);
    const std::optional<std::int64_t> least
        = LeastStripBytes(compression, StoredBytes(m_tiff, height), claim.width * claim.height, height);
    claim.leastBytes = least.value_or(0);
    claim.complete = StripsLieInside(m_tiff, file.size()) && (least || FirstStripDecodes(m_tiff));
    m_unassociatedAlpha = StoresUnassociatedAlpha(m_tiff);
    return claim;
}

ImageFileFailure CTiffReader::Read(CxImage& image)
{
    if (!m_tiff)
        return ImageFileFailure::NotAnImage;
    // Marked as premultiplied, the samples come out of libtiff as they are
    // stored; as unassociated, libtiff would premultiply them.
    std::uint16_t count = 0;
    std::uint16_t* samples = nullptr;
    if (TIFFGetField(m_tiff, TIFFTAG_EXTRASAMPLES, &count, &samples) && count > 0) {
        std::vector<std::uint16_t> marked(samples, samples + count);
        marked[0] = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(m_tiff, TIFFTAG_EXTRASAMPLES, count, marked.data());
    }
    char message[1024];
    if (!TIFFRGBAImageOK(m_tiff, message))
        return ImageFileFailure::Damaged;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height);
    if (!image.Create(width, height, 24, IMAGE_FORMAT_TIFF) || !image.AlphaCreate())
        return ImageFileFailure::OutOfMemory;
    std::vector<std::uint32_t> raster;
    try {
        raster.resize(std::size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return ImageFileFailure::OutOfMemory;
    }
    if (!ReadRasterAsStored(m_tiff, raster))
        return ImageFileFailure::Damaged;
    CopyRaster(raster, image);
    return ImageFileFailure::None;
}
