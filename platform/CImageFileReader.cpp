#include "CImageFileReader.h"

#include "CxImage.h"

#include <QFileInfo>
#include <QImage>

namespace {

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
    m_format = IMAGE_FORMAT_OWN;
    m_size = QSize();
    if (!path || !*path)
        return false;
    const QString name = QFile::decodeName(path);
    // Directories, devices and pipes are no image files; opening a pipe could block.
    if (!QFileInfo(name).isFile())
        return false;
    m_file.setFileName(name);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const Signature* signature = FindSignature(m_file.peek(8));
    if (!signature)
        return false;

    QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), kAllocationLimitMB));
    m_reader.setDevice(&m_file);
    m_reader.setFormat(signature->qtFormat);
    m_reader.setAutoDetectImageFormat(false);
    m_reader.setDecideFormatFromContent(false);
    const QSize size = m_reader.size();
    if (!CxImage::IsManageableSize(size.width(), size.height()))
        return false;
    m_format = signature->format;
    m_size = size;
    return true;
}

bool CImageFileReader::Read(CxImage& image)
{
    if (m_format == IMAGE_FORMAT_OWN)
        return false;
    QImage decoded;
    if (!m_reader.read(&decoded) || decoded.size() != m_size)
        return false;
    const bool alpha = decoded.hasAlphaChannel();
    decoded.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (decoded.isNull())
        return false;
    if (!image.Create(DWORD(m_size.width()), DWORD(m_size.height()), 24, m_format))
        return false;
    if (alpha && !image.AlphaCreate())
        return false;
    CopyPixels(decoded, image);
    return true;
}
