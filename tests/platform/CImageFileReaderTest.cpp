// What the reader refuses before decoding: sizes beyond what the editor
// opens, files too small for the image they claim, and files cut short.

#include "CImageFileReader.h"
#include "CxImage.h"
#include "ImageTestFiles.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

void AppendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

void AppendLittleEndian(QByteArray& bytes, quint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG signature, a valid header chunk for an 8-bit RGB image, and the
// start of a data chunk that breaks off.
QByteArray PngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray chunk("IHDR");
    AppendBigEndian(chunk, width);
    AppendBigEndian(chunk, height);
    chunk.append("\x08\x02\x00\x00\x00", 5);
    QByteArray file("\x89PNG\r\n\x1A\n", 8);
    AppendBigEndian(file, 13);
    file.append(chunk);
    AppendBigEndian(file, Crc32(chunk));
    AppendBigEndian(file, 0x10000);
    file.append("IDAT\x78\x9C\x00\x00", 8);
    return file;
}

enum BmpCompression { kBmpRgb = 0, kBmpRle8 = 1 };

// A BMP with a 40-byte header, a palette of `colours` grey entries for
// depths up to 8 bits, and then `data` as the pixels.
QByteArray Bmp(qint32 width, qint32 height, int bits, int compression, const QByteArray& data, int colours = 0)
{
    const quint32 offset = 54 + 4 * colours;
    QByteArray file("BM");
    AppendLittleEndian(file, offset + data.size(), 4);
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, offset, 4);
    AppendLittleEndian(file, 40, 4);
    AppendLittleEndian(file, quint32(width), 4);
    AppendLittleEndian(file, quint32(height), 4);
    AppendLittleEndian(file, 1, 2);
    AppendLittleEndian(file, bits, 2);
    AppendLittleEndian(file, compression, 4);
    AppendLittleEndian(file, data.size(), 4);
    AppendLittleEndian(file, 0, 4);   // resolution
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, colours, 4);
    AppendLittleEndian(file, 0, 4);
    for (int i = 0; i < colours; ++i)
        AppendLittleEndian(file, quint32(i * 0x010101), 4);
    return file + data;
}

// RLE8 rows of one run each, grey level y * 10 on line y (bottom-up),
// closed by an end-of-bitmap code.
QByteArray RleRows(int width, int height)
{
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        data.append(char(width));
        data.append(char(y * 10));
        data.append("\0\0", 2);   // end of line
    }
    return data + QByteArray("\0\1", 2);
}

// A 24-byte GIF: header, screen without colour table, an image descriptor
// and the LZW code size, where the data would start.
QByteArray GifHeaderOnly(quint16 width, quint16 height)
{
    QByteArray file("GIF89a");
    AppendLittleEndian(file, width, 2);
    AppendLittleEndian(file, height, 2);
    file.append("\0\0\0", 3);
    file.append(',');
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, width, 2);
    AppendLittleEndian(file, height, 2);
    file.append("\0\x08", 2);
    return file;
}

// A little-endian TIFF of 8-bit grey in one strip of `stripBytes`
// bytes, `declaredBytes` of which the directory claims.
QByteArray GreyTiff(quint32 width, quint32 height, quint16 compression, int stripBytes, quint32 declaredBytes)
{
    struct Entry {
        quint16 tag;
        quint16 type;   // 3 SHORT, 4 LONG
        quint32 value;
    };
    const int entryCount = 9;
    const quint32 dataAt = 8 + 2 + entryCount * 12 + 4;
    const Entry entries[entryCount] = {{256, 4, width},       {257, 4, height}, {258, 3, 8},
                                       {259, 3, compression}, {262, 3, 1},      {273, 4, dataAt},
                                       {277, 3, 1},           {278, 4, height}, {279, 4, declaredBytes}};
    QByteArray file("II*\0", 4);
    AppendLittleEndian(file, 8, 4);
    AppendLittleEndian(file, entryCount, 2);
    for (const Entry& e : entries) {
        AppendLittleEndian(file, e.tag, 2);
        AppendLittleEndian(file, e.type, 2);
        AppendLittleEndian(file, 1, 4);
        AppendLittleEndian(file, e.value, 4);
    }
    AppendLittleEndian(file, 0, 4);
    return file + QByteArray(stripBytes, '\x80');
}

QByteArray Encoded(const CxImage& image, DWORD type)
{
    ScratchFolder folder;
    const std::string path = folder.Path("encoded");
    return image.Save(path.c_str(), type) ? ReadBytes(path) : QByteArray();
}

// A small JPEG whose frame header is made to claim another size.
QByteArray JpegClaiming(quint16 width, quint16 height)
{
    QByteArray file = Encoded(FewColourImage(), IMAGE_FORMAT_JPEG);
    const qsizetype frame = file.indexOf("\xFF\xC0");
    if (frame < 0)
        return QByteArray();
    QByteArray size;
    AppendBigEndian(size, (quint32(height) << 16) | width);
    file.replace(frame + 5, 4, size);
    return file;
}

QByteArray ProgressiveJpeg()
{
    QImage picture(kTestWidth * 4, kTestHeight * 4, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) & 0xFF));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    return writer.write(picture) ? buffer.data() : QByteArray();
}

// ---- refused by what the header claims

struct RefusalCase {
    const char* name;
    QByteArray bytes;
    ImageFileFailure failure;
};

class CImageFileReaderRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CImageFileReaderRefusal, RefusesBeforeDecodingAndSaysWhy)
{
    const RefusalCase& c = GetParam();
    ASSERT_FALSE(c.bytes.isEmpty());
    ScratchFolder folder;
    const std::string path = folder.Path("claim");
    ASSERT_TRUE(WriteBytes(path, c.bytes));

    CImageFileReader reader;
    EXPECT_FALSE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.Failure(), c.failure);
    CxImage image;
    EXPECT_FALSE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.IsValid());
    const std::string reason = image.GetLastError();
    if (c.failure == ImageFileFailure::TooLarge)
        EXPECT_NE(reason.find("larger than the editor can open"), std::string::npos) << reason;
    else
        EXPECT_EQ(reason.rfind("The file is damaged or incomplete", 0), 0u) << reason;
}

constexpr auto kTooLarge = ImageFileFailure::TooLarge;
constexpr auto kClaims = ImageFileFailure::ClaimsMoreThanHeld;
constexpr auto kDamaged = ImageFileFailure::Damaged;

INSTANTIATE_TEST_SUITE_P(
    Headers, CImageFileReaderRefusal,
    ::testing::Values(
        RefusalCase{"png_10_gigapixels", PngHeaderOnly(100000, 100000), kTooLarge},
        RefusalCase{"bmp_10_gigapixels", Bmp(100000, 100000, 24, kBmpRgb, QByteArray(16, '\x40')), kTooLarge},
        RefusalCase{"png_side_too_long", PngHeaderOnly(65536, 1), kTooLarge},
        RefusalCase{"png_too_many_pixels", PngHeaderOnly(20000, 20000), kTooLarge},
        // files of a few bytes that claim a large image
        RefusalCase{"png_100_megapixels", PngHeaderOnly(10000, 10000), kClaims},
        RefusalCase{"bmp_rows_missing", Bmp(16384, 16384, 24, kBmpRgb, QByteArray(2, '\x40')), kClaims},
        RefusalCase{"bmp_bottom_up_rows_missing", Bmp(16384, -16384, 32, kBmpRgb, QByteArray(8, '\x40')), kClaims},
        RefusalCase{"bmp_palette_missing", Bmp(2, 2, 8, kBmpRgb, QByteArray(8, '\x01'), 256).left(54 + 100), kClaims},
        RefusalCase{"bmp_rle_ending_at_once", Bmp(16384, 16384, 8, kBmpRle8, QByteArray("\0\1", 2), 2), kClaims},
        RefusalCase{"jpeg_16384_square", JpegClaiming(16384, 16384), kClaims},
        RefusalCase{"gif_16384_square", GifHeaderOnly(16384, 16384), kClaims},
        RefusalCase{"tiff_strip_too_short", GreyTiff(4000, 4000, 1, 100, 100), kClaims},
        RefusalCase{"tiff_deflate_16384_square", GreyTiff(16384, 16384, 8, 100, 100), kClaims},
        RefusalCase{"tiff_strip_past_the_end", GreyTiff(20, 20, 8, 100, 400), kDamaged}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CImageFileReaderTest, ReportsFormatAndSizeOfAnAcceptedFile)
{
    ScratchFolder folder;
    const std::string path = folder.Path("a.tif");
    ASSERT_TRUE(FewColourImage().Save(path.c_str(), IMAGE_FORMAT_TIFF));
    CImageFileReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.Format(), DWORD(IMAGE_FORMAT_TIFF));
    EXPECT_EQ(reader.Size(), QSize(kTestWidth, kTestHeight));
}

TEST(CImageFileReaderTest, RunLengthCodedBmpOpensWhole)
{
    ScratchFolder folder;
    const std::string path = folder.Path("runs.bmp");
    ASSERT_TRUE(WriteBytes(path, Bmp(20, 7, 8, kBmpRle8, RleRows(20, 7), 256)));
    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    for (long row = 0; row < 7; ++row)
        EXPECT_TRUE(SameQuad(image.GetPixelColor(19, row, false), Quad(BYTE(row * 10), BYTE(row * 10), BYTE(row * 10))));
}

// ---- files whose data breaks off

struct CutCase {
    const char* name;
    QByteArray whole;
    double kept;   // the share of the file left
};

class CImageFileReaderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(CImageFileReaderCut, WholeFileOpensAndCutShortFileIsRefused)
{
    const CutCase& c = GetParam();
    ASSERT_FALSE(c.whole.isEmpty());
    ScratchFolder folder;
    const std::string whole = folder.Path("whole");
    const std::string cut = folder.Path("cut");
    ASSERT_TRUE(WriteBytes(whole, c.whole));
    ASSERT_TRUE(WriteBytes(cut, c.whole.left(qsizetype(c.whole.size() * c.kept))));

    CxImage image;
    EXPECT_TRUE(image.Load(whole.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.Load(cut.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(std::string(image.GetLastError()).rfind("The file is damaged or incomplete", 0), 0u)
        << image.GetLastError();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CImageFileReaderCut,
    ::testing::Values(CutCase{"bmp", Encoded(GradientImage(), IMAGE_FORMAT_BMP), 0.7},
                      CutCase{"bmp_rle8", Bmp(20, 7, 8, kBmpRle8, RleRows(20, 7), 256), 0.9},
                      CutCase{"gif", Encoded(GradientImage(), IMAGE_FORMAT_GIF), 0.7},
                      CutCase{"gif_before_block_end", Encoded(FewColourImage(), IMAGE_FORMAT_GIF), 0.97},
                      CutCase{"jpeg", Encoded(GradientImage(), IMAGE_FORMAT_JPEG), 0.7},
                      CutCase{"jpeg_progressive", ProgressiveJpeg(), 0.7},
                      CutCase{"jpeg_end_marker_missing", Encoded(GradientImage(), IMAGE_FORMAT_JPEG), 0.999},
                      CutCase{"png", Encoded(GradientImage(), IMAGE_FORMAT_PNG), 0.7},
                      CutCase{"tiff", Encoded(GradientImage(), IMAGE_FORMAT_TIFF), 0.7}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
