// The size check from the file header, before any pixels are allocated.

#include "CImageFileReader.h"
#include "CxImage.h"
#include "ImageTestFiles.h"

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

// A 24-bit BMP header whose pixel rows are missing. (Qt reads such a file
// as an image with black rows, so it serves only for sizes to be refused.)
QByteArray BmpHeaderOnly(quint32 width, quint32 height)
{
    const quint32 rowBytes = (width * 3 + 3) & ~3u;
    QByteArray file("BM");
    AppendLittleEndian(file, 54 + rowBytes * height, 4);
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, 54, 4);
    AppendLittleEndian(file, 40, 4);
    AppendLittleEndian(file, width, 4);
    AppendLittleEndian(file, height, 4);
    AppendLittleEndian(file, 1, 2);
    AppendLittleEndian(file, 24, 2);
    file.append(QByteArray(24, '\0'));   // no compression, default resolution and palette
    file.append(QByteArray(16, '\x40'));   // a few pixels, far from all
    return file;
}

struct HeaderCase {
    const char* name;
    QByteArray bytes;
    bool sizeAccepted;
};

class CImageFileReaderSize : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(CImageFileReaderSize, HeaderSizeIsCheckedBeforeDecoding)
{
    const HeaderCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Path("header");
    ASSERT_TRUE(WriteBytes(path, c.bytes));

    CImageFileReader reader;
    EXPECT_EQ(reader.Open(path.c_str()), c.sizeAccepted);
    // Whether refused by size or cut short in its data, no image comes of it.
    CxImage image;
    EXPECT_FALSE(image.Load(path.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.IsValid());
}

INSTANTIATE_TEST_SUITE_P(
    Headers, CImageFileReaderSize,
    ::testing::Values(HeaderCase{"png_100_megapixels", PngHeaderOnly(10000, 10000), true},
                      HeaderCase{"png_10_gigapixels", PngHeaderOnly(100000, 100000), false},
                      HeaderCase{"bmp_10_gigapixels", BmpHeaderOnly(100000, 100000), false},
                      HeaderCase{"png_side_too_long", PngHeaderOnly(65536, 1), false},
                      HeaderCase{"png_too_many_pixels", PngHeaderOnly(20000, 20000), false}),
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

} // namespace
