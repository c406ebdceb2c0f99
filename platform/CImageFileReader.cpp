/*
 * Opens an image file by its leading bytes, checks the header's claims before decoding, and
 * decodes through Qt's image reader or a format's own decoder. Open maps the whole file into
 * m_bytes, asks that format's Claim for size, readability, least byte count and completeness, and
 * sets m_failure to None only when each check passes; Read refuses to run otherwise. DecodesItself
 * chooses the decoder, and m_reader is set up in Open only when Qt will decode. Each failure is
 * recorded through Fail for Explanation to word.
 */
#include "CImageFileReader.h"

#include "CBmpReader.h"
#include "CGifReader.h"
#include "CJpegLayout.h"
#include "CPngLayout.h"
#include "CxImage.h"

#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <climits>

namespace {

// A leading byte pattern, the format code it means and the format name given to Qt's reader.
struct Signature {
    const char* bytes;
    int length;
    DWORD format;
    const char* qtFormat;
};

// JPEG files start with a start-of-image marker followed by another marker.
const Signature kSignatures[] = {
    {"BM", 2, IMAGE_FORMAT_BMP, "bmp"},
    {"GIF87a", 6, IMAGE_FORMAT_GIF, "gif"},
    {"GIF89a", 6, IMAGE_FORMAT_GIF, "gif"},
    {"\xFF\xD8\xFF", 3, IMAGE_FORMAT_JPEG, "jpeg"},
    {"\x89PNG\r\n\x1A\n", 8, IMAGE_FORMAT_PNG, "png"},
    {"II*\0", 4, IMAGE_FORMAT_TIFF, "tiff"},
    {"MM\0*", 4, IMAGE_FORMAT_TIFF, "tiff"},
};

// head holds at most 8 bytes, the longest signature's length; the first match in table order wins.
const Signature* FindSignature(const QByteArray& head)
{
    for (const Signature& s : kSignatures)
        if (head.startsWith(QByteArray::fromRawData(s.bytes, s.length)))
            return &s;
    return nullptr;
}

// Decoders size their buffers from the header; Qt's default limit of 256 MB
// would refuse photos well below the largest image the editor accepts. The
// widest decoded form is 8 bytes per pixel (16-bit RGBA).
constexpr int kAllocationLimitMB = int((CxImage::kMaxPixels * 8) >> 20);

// Copies a QImage already converted to 32-bit ARGB or RGB, of the image's size, into the image's
// three-byte blue, green, red pixels, and into its alpha plane only when one exists.
void CopyPixels(const QImage& source, CxImage& image)
{
    const int width = source.width();
    const int height = source.height();
    const bool alpha = image.AlphaIsValid();
    for (int y = 0; y < height; ++y) {
        // files and QImage run top-down, the image bottom-up
        const long row = height - 1 - y;
        const QRgb* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        BYTE* dst = image.GetRow(row);
        BYTE* dstAlpha = alpha ? image.GetAlphaRow(row) : nullptr;
        for (int x = 0; x < width; ++x) {
            dst[3 * x] = BYTE(qBlue(src[x]));
            dst[3 * x + 1] = BYTE(qGreen(src[x]));
            dst[3 * x + 2] = BYTE(qRed(src[x]));
            if (dstAlpha)
                dstAlpha[x] = BYTE(qAlpha(src[x]));
        }
    }
}

} // namespace

bool CImageFileReader::Open(const char* path)
{
    // Reset first, so a failed Open leaves no format, size or success from an earlier file.
    m_format = IMAGE_FORMAT_OWN;
    m_size = QSize();
    m_failure = ImageFileFailure::NotAnImage;
    if (!path || !*path)
        return false;
    const QString name = QFile::decodeName(path);
    // Directories, devices and pipes are no image files; opening a pipe could block.
    if (!QFileInfo(name).isFile())
        return false;
    m_file.setFileName(name);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    // peek leaves the read position at 0, where Qt's reader later starts.
    const Signature* signature = FindSignature(m_file.peek(8));
    if (!signature)
        return false;
    // The headers and data are checked in place, without a copy of the file.
    const uchar* mapped = m_file.map(0, m_file.size());
    if (!mapped)
        return false;
    // The mapping lasts until m_file is unmapped or closed, so m_bytes is only valid while the
    // reader keeps the file open.
    m_bytes = FileBytes(mapped, std::size_t(m_file.size()));
    m_format = signature->format;

    const ImageFileClaim claim = Claim(m_bytes);
    // Claims are 64-bit; clamping keeps QSize from wrapping, so a claimed width of 3000000000
    // shows as 2147483647.
    m_size = QSize(int(std::min<std::int64_t>(claim.width, INT_MAX)), int(std::min<std::int64_t>(claim.height, INT_MAX)));
    // The format's signature is there, so a header that cannot be read is a damaged one.
    if (!claim.readable)
        return Fail(ImageFileFailure::Damaged);
    // The order decides which failure is reported: a huge size claimed by a tiny file reports
    // TooLarge, not ClaimsMoreThanHeld.
    if (!CxImage::IsManageableSize(claim.width, claim.height))
        return Fail(ImageFileFailure::TooLarge);
    if (std::int64_t(m_bytes.size()) < claim.leastBytes)
        return Fail(ImageFileFailure::ClaimsMoreThanHeld);
    if (!claim.complete)
        return Fail(ImageFileFailure::Damaged);

    if (!DecodesItself()) {
        // The limit is process-wide, so it is only raised, never set below a larger one.
        QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), kAllocationLimitMB));
        m_reader.setDevice(&m_file);
        m_reader.setFormat(signature->qtFormat);
        m_reader.setAutoDetectImageFormat(false);
        m_reader.setDecideFormatFromContent(false);
    }
    m_failure = ImageFileFailure::None;
    return true;
}

ImageFileClaim CImageFileReader::Claim(FileBytes bytes)
{
    switch (m_format) {
    case IMAGE_FORMAT_BMP: return CBmpReader::Claim(bytes);
    case IMAGE_FORMAT_GIF: return CGifReader::Claim(bytes);
    case IMAGE_FORMAT_JPEG: return CJpegLayout::Claim(bytes);
    case IMAGE_FORMAT_PNG: return CPngLayout::Claim(bytes);
    // m_tiff keeps what it opens here for DecodesItself and ReadItself.
    case IMAGE_FORMAT_TIFF: return m_tiff.Open(bytes);
    default: return ImageFileClaim();
    }
}

bool CImageFileReader::DecodesItself() const
{
    switch (m_format) {
    case IMAGE_FORMAT_BMP: return CBmpReader::IsRunLengthCoded(m_bytes);
    case IMAGE_FORMAT_GIF: return true;
    case IMAGE_FORMAT_TIFF: return m_tiff.HasUnassociatedAlpha();
    default: return false;
    }
}

bool CImageFileReader::Read(CxImage& image)
{
    if (m_failure != ImageFileFailure::None)
        return false;
    if (!DecodesItself())
        return ReadWithQt(image);
    const ImageFileFailure failure = ReadItself(image);
    // Fail returns false, so this is true only on None and records any other failure.
    return failure == ImageFileFailure::None || Fail(failure);
}

ImageFileFailure CImageFileReader::ReadItself(CxImage& image)
{
    switch (m_format) {
    case IMAGE_FORMAT_BMP: return CBmpReader::ReadRunLengths(m_bytes, image);
    case IMAGE_FORMAT_GIF: return CGifReader::Read(m_bytes, image);
    default: return m_tiff.Read(image);
    }
}

bool CImageFileReader::ReadWithQt(CxImage& image)
{
    QImage decoded;
    // A decoded size other than the header's counts as damage, since Open's checks were made
    // against the claimed size.
    if (!m_reader.read(&decoded) || decoded.size() != m_size)
        return Fail(ImageFileFailure::Damaged);
    const bool alpha = decoded.hasAlphaChannel();
    // Every source format becomes 32-bit pixels that CopyPixels reads as QRgb; a null result means
    // the conversion could not allocate.
    decoded.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoded.isNull())
        return Fail(ImageFileFailure::OutOfMemory);
    if (!image.Create(DWORD(m_size.width()), DWORD(m_size.height()), 24, m_format))
        return Fail(ImageFileFailure::OutOfMemory);
    if (alpha && !image.AlphaCreate())
        return Fail(ImageFileFailure::OutOfMemory);
    CopyPixels(decoded, image);
    return true;
}

bool CImageFileReader::Fail(ImageFileFailure failure)
{
    m_failure = failure;
    return false;
}

std::string CImageFileReader::Explanation() const
{
    const std::string size = std::to_string(m_size.width()) + " x " + std::to_string(m_size.height());
    switch (m_failure) {
    case ImageFileFailure::TooLarge:
        return "The image is " + size + " pixels, larger than the editor can open.";
    case ImageFileFailure::ClaimsMoreThanHeld:
        return "The file is damaged or incomplete: its " + std::to_string(m_bytes.size())
            + " bytes cannot hold the " + size + " pixels its header claims.";
    case ImageFileFailure::Damaged:
        return "The file is damaged or incomplete.";
    case ImageFileFailure::OutOfMemory:
        return "There is not enough memory to open the image.";
    default:
        return std::string();
    }
}
