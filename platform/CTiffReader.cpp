#include "CTiffReader.h"

#include "CxImage.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>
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

using Reports = CTiffReader::Reports;

// Codecs report damaged data as errors, and fax coding and libjpeg also as
// warnings, going on with the next row or with zeros; their other warnings
// (an old-style LZW stream, a JPEG strip of unusual size, ...) are about
// valid files.
bool WarnsOfDamage(const char* module, const char* format, va_list args)
{
    if (std::strncmp(module, "Fax", 3) == 0)
        return true;
    if (std::strcmp(module, "JPEGLib") != 0)
        return false;
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    const std::string_view text(message);
    return text.starts_with("Premature end of JPEG file")
        || (text.starts_with("Corrupt JPEG data") && text.find("extraneous bytes") == std::string_view::npos);
}

// Nothing goes to the console: a refused file is reported by the result.
// While pixels are decoded, a report of damage is noted.
int OnError(TIFF*, void* reports, const char*, const char*, va_list)
{
    Reports& r = *static_cast<Reports*>(reports);
    r.damage = r.damage || r.decoding;
    return 1;
}

int OnWarning(TIFF*, void* reports, const char* module, const char* format, va_list args)
{
    Reports& r = *static_cast<Reports*>(reports);
    r.damage = r.damage || (r.decoding && module && WarnsOfDamage(module, format, args));
    return 1;
}

// Notes the reports of the decoding that runs while it lives.
class DecodingScope {
public:
    explicit DecodingScope(Reports& reports) : m_reports(reports) { m_reports = Reports{true, false}; }
    ~DecodingScope() { m_reports.decoding = false; }
    DecodingScope(const DecodingScope&) = delete;
    DecodingScope& operator=(const DecodingScope&) = delete;
    bool Damaged() const { return m_reports.damage; }

private:
    Reports& m_reports;
};

// A strip or a tile: where its compressed bytes lie, and what they decode to.
struct Strip {
    std::uint32_t index = 0;
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::int64_t stored = 0;   // decoded bytes
    std::int64_t pixels = 0;
    std::int64_t rows = 0;
};

std::vector<Strip> Strips(TIFF* tiff)
{
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pieceWidth = 0;
    std::uint32_t pieceRows = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &pieceWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &pieceRows);
    } else {
        pieceWidth = width;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &pieceRows);
        pieceRows = std::clamp<std::uint32_t>(pieceRows, 1, height);
    }
    // strips of separate planes start over at the top for each plane
    const std::uint32_t perPlane = tiled ? 1 : TIFFComputeStrip(tiff, height - 1, 0) + 1;
    std::vector<Strip> strips;
    strips.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Strip s;
        int error = 0;
        s.index = i;
        s.offset = TIFFGetStrileOffsetWithErr(tiff, i, &error);
        s.bytes = TIFFGetStrileByteCountWithErr(tiff, i, &error);
        if (error)
            return {};
        s.rows = tiled ? pieceRows : std::min<std::int64_t>(pieceRows, height - std::int64_t(i % perPlane) * pieceRows);
        s.stored = tiled ? std::int64_t(TIFFTileSize64(tiff)) : std::int64_t(TIFFVStripSize64(tiff, std::uint32_t(s.rows)));
        s.pixels = s.rows * pieceWidth;
        strips.push_back(s);
    }
    return strips;
}

bool LieInside(const std::vector<Strip>& strips, std::uint64_t fileBytes)
{
    return !strips.empty() && std::all_of(strips.begin(), strips.end(), [&](const Strip& s) {
        return s.offset <= fileBytes && s.bytes <= fileBytes - s.offset;
    });
}

// Strips that point at the same bytes decode to the same rows: one of each
// such group stands for it, the one that decodes to the most.
std::vector<Strip> DistinctStrips(std::vector<Strip> strips)
{
    std::sort(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) {
        return std::tie(a.offset, a.bytes, b.stored) < std::tie(b.offset, b.bytes, a.stored);
    });
    const auto end = std::unique(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) {
        return a.offset == b.offset && a.bytes == b.bytes;
    });
    strips.erase(end, strips.end());
    return strips;
}

// The least that a strip's data can be, compressed as the file says: a
// share of its decoded bytes, pixels or rows, measure * numerator /
// denominator bytes. None where the compression has no useful bound.
struct Least {
    enum Measure { Stored, Pixels, Rows } measure;
    std::int64_t numerator;
    std::int64_t denominator;
};

std::optional<Least> LeastFor(std::uint16_t compression, std::uint16_t bitsPerSample)
{
    const std::int64_t bits = std::max<std::uint16_t>(bitsPerSample, 1);
    switch (compression) {
    case COMPRESSION_NONE: return Least{Least::Stored, 1, 1};
    case COMPRESSION_PACKBITS: return Least{Least::Stored, 1, 64};         // two bytes repeat one 128 times
    case COMPRESSION_LZW: return Least{Least::Stored, 12, 8 * 4096};       // a 12-bit code for at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return Least{Least::Stored, 1, 1032};       // two bits for a 258-byte match
    // Deflate over 16 bits for each sample
    case COMPRESSION_PIXARLOG: return Least{Least::Stored, 16, bits * 1032};
    // a block header and the byte it repeats for each block of at most 128 KB
    case COMPRESSION_ZSTD: return Least{Least::Stored, 4, 128 << 10};
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return Least{Least::Pixels, 1, 64 * 8};        // a bit for each 8x8 block
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return Least{Least::Rows, 1, 8};           // a bit for each row
    default: return std::nullopt;
    }
}

std::int64_t LeastBytes(const Least& least, const std::vector<Strip>& distinct)
{
    std::int64_t measure = 0;
    for (const Strip& s : distinct)
        measure += least.measure == Least::Stored ? s.stored : least.measure == Least::Pixels ? s.pixels : s.rows;
    return measure * least.numerator / least.denominator;
}

// Every distinct strip or tile decodes without a report of damage. Each is
// decoded into a buffer of its own size before the image is allocated, so
// junk that claims a huge image costs a strip at most; the buffer is not
// cleared, and the pages that a failing decoder never reaches cost nothing.
// Without the memory for the buffer the check is left to the decoder,
// whose allocation of the image then fails as well.
bool EveryStripDecodes(TIFF* tiff, const std::vector<Strip>& distinct, Reports& reports)
{
    std::int64_t largest = 0;
    for (const Strip& s : distinct)
        largest = std::max(largest, s.stored);
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::size_t(largest)]);
    if (!buffer)
        return true;
    const bool tiled = TIFFIsTiled(tiff);
    for (const Strip& s : distinct) {
        const DecodingScope scope(reports);
        const tmsize_t decoded = tiled ? TIFFReadEncodedTile(tiff, s.index, buffer.get(), tmsize_t(largest))
                                       : TIFFReadEncodedStrip(tiff, s.index, buffer.get(), tmsize_t(largest));
        if (decoded != s.stored || scope.Damaged())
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
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &m_reports);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &m_reports);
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
    std::uint16_t bits = 1;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const std::vector<Strip> strips = Strips(m_tiff);
    const std::vector<Strip> distinct = DistinctStrips(strips);
    const std::optional<Least> least = LeastFor(compression, bits);
    claim.leastBytes = least ? LeastBytes(*least, distinct) : 0;
    m_unassociatedAlpha = StoresUnassociatedAlpha(m_tiff);
    // A file too small for its image is refused without decoding, and data
    // stored as it is has no codec to report damage.
    claim.complete = LieInside(strips, file.size())
        && (std::int64_t(file.size()) < claim.leastBytes || compression == COMPRESSION_NONE
            || EveryStripDecodes(m_tiff, distinct, m_reports));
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
    const DecodingScope scope(m_reports);
    if (!ReadRasterAsStored(m_tiff, raster) || scope.Damaged())
        return ImageFileFailure::Damaged;
    CopyRaster(raster, image);
    return ImageFileFailure::None;
}
