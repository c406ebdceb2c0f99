#include "CImageFileWriter.h"

#include "CGifWriter.h"
#include "CxImage.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace {

const char* QtFormatName(DWORD type)
{
    switch (type) {
    case IMAGE_FORMAT_BMP: return "bmp";
    case IMAGE_FORMAT_JPEG: return "jpeg";
    case IMAGE_FORMAT_PNG: return "png";
    case IMAGE_FORMAT_TIFF: return "tiff";
    default: return nullptr;
    }
}

// JPEG has no alpha; Qt writes BMP without it.
QImage ToQImage(const CxImage& image, bool keepAlpha)
{
    const bool alpha = keepAlpha && image.AlphaIsValid();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    QImage result(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        return result;
    for (int y = 0; y < height; ++y) {
        const long row = height - 1 - y;
        const BYTE* src = image.GetRow(row);
        const BYTE* srcAlpha = alpha ? image.GetAlphaRow(row) : nullptr;
        QRgb* dst = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = srcAlpha ? srcAlpha[x] : 255;
            dst[x] = qRgba(src[3 * x + 2], src[3 * x + 1], src[3 * x], a);
        }
    }
    return result;
}

bool WriteWithQt(const CxImage& image, QIODevice& device, DWORD type)
{
    QImage picture = ToQImage(image, type == IMAGE_FORMAT_PNG || type == IMAGE_FORMAT_TIFF);
    // Qt writes 8-bit TIFF alpha premultiplied, which loses the colour of
    // transparent pixels; 16 bits per channel keep it unassociated and exact.
    if (type == IMAGE_FORMAT_TIFF && picture.hasAlphaChannel())
        picture.convertTo(QImage::Format_RGBA64);
    if (picture.isNull())
        return false;
    QImageWriter writer(&device, QtFormatName(type));
    if (type == IMAGE_FORMAT_JPEG)
        writer.setQuality(90);
    return writer.write(picture);
}

} // namespace

bool CImageFileWriter::Write(const CxImage& image, const char* path, DWORD type)
{
    const bool known = type == IMAGE_FORMAT_GIF || QtFormatName(type);
    if (!known || !image.IsValid() || !path || !*path)
        return false;

    // QSaveFile writes to a temporary file in the target's folder and renames
    // it over the target on commit; without a commit the temporary is removed.
    QSaveFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written = type == IMAGE_FORMAT_GIF ? CGifWriter::Write(image, file)
                                                  : WriteWithQt(image, file, type);
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
