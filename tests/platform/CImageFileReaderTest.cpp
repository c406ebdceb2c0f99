// What the reader refuses before decoding: sizes beyond what the editor
// opens, files too small for the image they claim, and files cut short; and
// the valid files, small for their size or lacking only their end, that it
// opens with every pixel.

#include "CImageFileReader.h"
#include "CxImage.h"
#include "ImageTestFiles.h"
#include "LargeClaimFiles.h"

#include <QBuffer>
#include <QImageWriter>

#include <jpeglib.h>
#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace large_claim;

void AppendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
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

// RLE8 rows of one run each, index y * 10 on line y (bottom-up), closed by
// an end-of-bitmap code.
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

// Uncompressed 8-bit rows of palette indices, bottom-up, each padded to four bytes.
QByteArray IndexRows(const std::vector<std::vector<char>>& rows)
{
    QByteArray data;
    for (const std::vector<char>& row : rows) {
        data.append(row.data(), qsizetype(row.size()));
        data.append(QByteArray((4 - row.size() % 4) % 4, '\0'));
    }
    return data;
}

// The indices of RleRows stored as they are.
QByteArray RleRowsStored(int width, int height)
{
    std::vector<std::vector<char>> rows;
    for (int y = 0; y < height; ++y)
        rows.emplace_back(width, char(y * 10));
    return IndexRows(rows);
}

constexpr int kSkipWidth = 61;
constexpr int kSkipHeight = 37;

// Run-length data with every escape: runs and literal pixels in row 0, an
// end of line that leaves the rest of rows 0 and 1, a move right and up to
// row 4, a run there, and an end of bitmap that leaves the rest. In RLE4
// each byte holds two indices.
QByteArray SkippingRuns(bool nibbles)
{
    QByteArray data;
    data.append(nibbles ? "\x05\x3A" : "\x05\x03", 2);                    // run of five
    data.append(nibbles ? QByteArray("\0\x03\x78\x90", 4) : QByteArray("\0\x03\x07\x08\x09\0", 6));   // three literals
    data.append("\0\0\0\0", 4);                                          // end of line twice
    data.append("\0\x02\x0A\x02", 4);                                    // 10 right, 2 up
    data.append(nibbles ? "\x04\xCC" : "\x04\xC8", 2);                    // run of four
    return data + QByteArray("\0\1", 2);
}

// The same indices stored as they are.
QByteArray SkippedRows(bool nibbles)
{
    std::vector<std::vector<char>> rows(kSkipHeight, std::vector<char>(kSkipWidth, 0));
    const char first[] = {3, char(nibbles ? 10 : 3), 3, char(nibbles ? 10 : 3), 3, 7, 8, 9};
    std::copy(std::begin(first), std::end(first), rows[0].begin());
    std::fill_n(rows[4].begin() + 10, 4, char(nibbles ? 12 : 200));
    return IndexRows(rows);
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

// A little-endian TIFF of grey in one strip of `stripBytes` bytes,
// `declaredBytes` of which the directory claims.
QByteArray GreyTiff(quint32 width, quint32 height, quint16 compression, int stripBytes, quint32 declaredBytes,
                    quint32 bits = 8)
{
    return TiffFile(QByteArray(stripBytes, '\x80'), {{TIFFTAG_IMAGEWIDTH, 4, {width}},
                                                     {TIFFTAG_IMAGELENGTH, 4, {height}},
                                                     {TIFFTAG_BITSPERSAMPLE, 3, {bits}},
                                                     {TIFFTAG_COMPRESSION, 3, {compression}},
                                                     {TIFFTAG_PHOTOMETRIC, 3, {PHOTOMETRIC_MINISBLACK}},
                                                     {TIFFTAG_STRIPOFFSETS, 4, {kTiffDataAt}},
                                                     {TIFFTAG_SAMPLESPERPIXEL, 3, {1}},
                                                     {TIFFTAG_ROWSPERSTRIP, 4, {height}},
                                                     {TIFFTAG_STRIPBYTECOUNTS, 4, {declaredBytes}}});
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

// A near-white slide with a small picture on it, coded by libjpeg with
// arithmetic or Huffman coding: the same coefficients either way.
QByteArray SlideJpeg(int width, int height, bool arithmetic)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = arithmetic;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const bool picture = x >= 100 && x < 164 && y >= 80 && y < 144;
            row[3 * x] = JSAMPLE(picture ? x * 3 : 250);
            row[3 * x + 1] = JSAMPLE(picture ? y * 2 : 250);
            row[3 * x + 2] = JSAMPLE(picture ? (x ^ y) : 245);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray file(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

// The file up to where its last scan starts: every scan before it whole.
QByteArray BeforeLastScan(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.lastIndexOf("\xFF\xDA"));
}

// The file up to the end of its first image's first data sub-block; the
// GIFs here have a global colour table and no extension before the image.
QByteArray GifFirstDataBlock(const QByteArray& gif)
{
    const quint8 flags = quint8(gif[10]);
    const qsizetype descriptor = 13 + (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0);
    if (gif.size() < descriptor + 12 || gif[descriptor] != ',' || (quint8(gif[descriptor + 9]) & 0x80))
        return QByteArray();
    const qsizetype block = descriptor + 11;
    return gif.left(block + 1 + quint8(gif[block]));
}

// An uncompressed YCbCr TIFF with chroma subsampled 2 by 2: grey levels
// (neutral chroma) of GradientImage's red channel.
QByteArray SubsampledYCbCrTiff()
{
    constexpr int kWidth = 38;   // whole 2 x 2 blocks
    constexpr int kHeight = 24;
    ScratchFolder folder;
    const std::string path = folder.Path("ycbcr.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return QByteArray();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    // each 2 x 2 block: four luma samples, then Cb and Cr
    std::vector<std::uint8_t> data;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2) {
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    data.push_back(std::uint8_t((x + dx) * 6 + (y + dy) * 2));
            data.push_back(128);
            data.push_back(128);
        }
    const bool written = TIFFWriteEncodedStrip(tiff, 0, data.data(), tmsize_t(data.size())) >= 0;
    TIFFClose(tiff);
    return written ? ReadBytes(path) : QByteArray();
}

// The grey picture SubsampledYCbCrTiff holds, as a PNG.
QByteArray SubsampledYCbCrPicture()
{
    CxImage image;
    image.Create(38, 24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 38; ++x) {
            const BYTE grey = BYTE(x * 6 + y * 2);
            image.SetPixelColor(x, 23 - y, RGB(grey, grey, grey));
        }
    return Encoded(image, IMAGE_FORMAT_PNG);
}

// A flat grey picture as a PNG.
QByteArray FlatPicture(int width, int height, BYTE level)
{
    CxImage image;
    image.Create(DWORD(width), DWORD(height), 24);
    for (long row = 0; row < height; ++row)
        std::fill_n(image.GetRow(row), 3 * width, level);
    return Encoded(image, IMAGE_FORMAT_PNG);
}

// A JPEG TIFF of 64 by 64 in strips of 16 rows.
const TiffShape kJpegStrips{64, 64, COMPRESSION_JPEG, 8, 3, PHOTOMETRIC_RGB, 16};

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
        RefusalCase{"jpeg_16384_square", JpegClaiming(16384, 16384), kClaims},
        RefusalCase{"gif_16384_square", GifHeaderOnly(16384, 16384), kClaims},
        RefusalCase{"tiff_strip_too_short", GreyTiff(4000, 4000, 1, 100, 100), kClaims},
        RefusalCase{"tiff_deflate_16384_square", GreyTiff(16384, 16384, 8, 100, 100), kClaims},
        RefusalCase{"tiff_strip_past_the_end", GreyTiff(20, 20, 8, 100, 400), kDamaged},
        // tiny files under codecs with a loose bound: fax coding spends a bit
        // on each row, Zstandard a few bytes on each block, PixarLog
        // deflates 16 bits for each sample; LZMA's data fails to decode
        RefusalCase{"tiff_ccitt_g4_16384_square", GreyTiff(16384, 16384, COMPRESSION_CCITTFAX4, 30, 30, 1), kClaims},
        RefusalCase{"tiff_ccitt_g3_16384_square", GreyTiff(16384, 16384, COMPRESSION_CCITTFAX3, 30, 30, 1), kClaims},
        RefusalCase{"tiff_lzma_16384_square", GreyTiff(16384, 16384, COMPRESSION_LZMA, 30, 30), kDamaged},
        RefusalCase{"tiff_zstd_16384_square", GreyTiff(16384, 16384, COMPRESSION_ZSTD, 30, 30), kClaims},
        RefusalCase{"tiff_pixarlog_16384_square", GreyTiff(16384, 16384, COMPRESSION_PIXARLOG, 30, 30), kClaims},
        // damaged data in a file large enough for its image: every strip or
        // tile is decoded, and what the codec reports of the data refuses it
        RefusalCase{"tiff_g4_junk_16384_square", FaxJunk(kLargestSide, 2100), kDamaged},
        RefusalCase{"tiff_g4_junk_after_first_strip",
                    JunkAfterFirstStrip(Bilevel(64, 64, COMPRESSION_CCITTFAX4), 8, 40), kDamaged},
        RefusalCase{"tiff_lzma_tile_damaged",
                    SamePieces(TiffShape{64, 64, COMPRESSION_LZMA, 8, 3, PHOTOMETRIC_RGB, 0, 16}, 0x40, 5, TurnedOver),
                    kDamaged},
        RefusalCase{"tiff_jpeg_strip_ending_early", SamePieces(kJpegStrips, 0x80, 2, EndingEarly), kDamaged},
        RefusalCase{"tiff_unassociated_alpha_junk_after_first_strip",
                    JunkAfterFirstStrip(TiffShape{64, 64, COMPRESSION_LZMA, 8, 4, PHOTOMETRIC_RGB, 0, 0, true}, 8, 40),
                    kDamaged},
        // one strip whose first 16 MB of rows are valid, junk after them
        RefusalCase{"tiff_zstd_junk_after_16_mb", JunkAfterValidRows(LargestRgb(COMPRESSION_ZSTD), 342, 300), kClaims},
        RefusalCase{"tiff_zstd_much_junk_after_16_mb", JunkAfterValidRows(LargestRgb(COMPRESSION_ZSTD), 342, 25000),
                    kDamaged},
        RefusalCase{"tiff_lzma_junk_after_16_mb", JunkAfterValidRows(LargestRgb(COMPRESSION_LZMA), 342, 300), kDamaged}),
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

// ---- valid files that open with every pixel

struct WholeCase {
    const char* name;
    QByteArray file;
    QByteArray reference;   // the same pixels in a file that opens in any case
};

// Memory handed out again holds a pattern, so pixels that a decoder leaves
// unwritten show.
void SoilFreedMemory()
{
    for (std::size_t bytes = 1024; bytes <= (std::size_t(1) << 20); bytes *= 2) {
        const std::unique_ptr<char[]> block(new char[bytes]);
        std::fill_n(static_cast<volatile char*>(block.get()), bytes, char(0xA5));
    }
}

class CImageFileReaderWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(CImageFileReaderWhole, OpensWithEveryPixel)
{
    const WholeCase& c = GetParam();
    ASSERT_FALSE(c.file.isEmpty());
    ASSERT_FALSE(c.reference.isEmpty());
    ScratchFolder folder;
    const std::string path = folder.Path("file");
    const std::string referencePath = folder.Path("reference");
    ASSERT_TRUE(WriteBytes(path, c.file));
    ASSERT_TRUE(WriteBytes(referencePath, c.reference));

    CxImage expected;
    ASSERT_TRUE(expected.Load(referencePath.c_str(), IMAGE_FORMAT_OWN)) << expected.GetLastError();
    SoilFreedMemory();
    CxImage image;
    ASSERT_TRUE(image.Load(path.c_str(), IMAGE_FORMAT_OWN)) << image.GetLastError();
    ASSERT_EQ(image.GetWidth(), expected.GetWidth());
    ASSERT_EQ(image.GetHeight(), expected.GetHeight());
    EXPECT_EQ(Compare(expected, image).max, 0);
    EXPECT_EQ(image.AlphaIsValid(), expected.AlphaIsValid());
}

const QByteArray kGif = Encoded(FewColourImage(), IMAGE_FORMAT_GIF);
const QByteArray kJpeg = Encoded(GradientImage(), IMAGE_FORMAT_JPEG);
const QByteArray kProgressiveJpeg = ProgressiveJpeg();

INSTANTIATE_TEST_SUITE_P(
    Kinds, CImageFileReaderWhole,
    ::testing::Values(
        // a flat image codes in a few hundred bytes, below a bit per block
        WholeCase{"jpeg_arithmetic", SlideJpeg(1600, 1200, true), SlideJpeg(1600, 1200, false)},
        // every block there, only the end-of-image marker missing
        WholeCase{"jpeg_end_marker_missing", kJpeg.chopped(2), kJpeg},
        WholeCase{"jpeg_end_marker_half_there", kJpeg.chopped(1), kJpeg},
        WholeCase{"jpeg_progressive_end_marker_missing", kProgressiveJpeg.chopped(2), kProgressiveJpeg},
        // every pixel there, only the block terminator and the trailer missing
        WholeCase{"gif_terminator_and_trailer_missing", kGif.endsWith(QByteArray("\0;", 2)) ? kGif.chopped(2) : QByteArray(), kGif},
        WholeCase{"bmp_rle8", Bmp(20, 7, 8, kBmpRle8, RleRows(20, 7), 256),
                  Bmp(20, 7, 8, kBmpRgb, RleRowsStored(20, 7), 256)},
        // escapes skip pixels, which take the first palette colour
        WholeCase{"bmp_rle8_skipping", Bmp(kSkipWidth, kSkipHeight, 8, kBmpRle8, SkippingRuns(false), 256),
                  Bmp(kSkipWidth, kSkipHeight, 8, kBmpRgb, SkippedRows(false), 256)},
        WholeCase{"bmp_rle4_skipping", Bmp(kSkipWidth, kSkipHeight, 4, kBmpRle4, SkippingRuns(true), 16),
                  Bmp(kSkipWidth, kSkipHeight, 8, kBmpRgb, SkippedRows(true), 16)},
        WholeCase{"bmp_rle8_blank_4000_square", Bmp(4000, 4000, 8, kBmpRle8, QByteArray("\0\1", 2), 2),
                  Bmp(4000, 4000, 8, kBmpRgb, QByteArray(4000 * 4000, '\0'), 2)},
        // chroma stored once for each 2 x 2 block
        WholeCase{"tiff_ycbcr_subsampled", SubsampledYCbCrTiff(), SubsampledYCbCrPicture()},
        // a bit for each row, the least a fax page can be
        WholeCase{"tiff_white_g4_page", WhiteFaxPage(2048), FlatPicture(2048, 2048, 255)},
        // every strip points at the same compressed row
        WholeCase{"tiff_rows_sharing_one_strip", RowsSharingOneStrip(4000, 300, COMPRESSION_ADOBE_DEFLATE, 0x80),
                  FlatPicture(4000, 300, 0x80)},
        WholeCase{"tiff_jpeg", SamePieces(kJpegStrips, 0x80), FlatPicture(64, 64, 0x80)},
        // blank pictures, as small as their codecs make them
        WholeCase{"tiff_zstd_blank", SamePieces(TiffShape{1024, 1024, COMPRESSION_ZSTD}, 0), FlatPicture(1024, 1024, 0)},
        WholeCase{"tiff_pixarlog_blank", SamePieces(TiffShape{1024, 1024, COMPRESSION_PIXARLOG}, 0),
                  FlatPicture(1024, 1024, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files whose data breaks off

struct CutCase {
    const char* name;
    QByteArray whole;
    QByteArray cut;
};

QByteArray Share(const QByteArray& whole, double kept)
{
    return whole.left(qsizetype(whole.size() * kept));
}

class CImageFileReaderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(CImageFileReaderCut, WholeFileOpensAndCutShortFileIsRefused)
{
    const CutCase& c = GetParam();
    ASSERT_FALSE(c.whole.isEmpty());
    ASSERT_FALSE(c.cut.isEmpty());
    ScratchFolder folder;
    const std::string whole = folder.Path("whole");
    const std::string cut = folder.Path("cut");
    ASSERT_TRUE(WriteBytes(whole, c.whole));
    ASSERT_TRUE(WriteBytes(cut, c.cut));

    CxImage image;
    EXPECT_TRUE(image.Load(whole.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.Load(cut.c_str(), IMAGE_FORMAT_OWN));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(std::string(image.GetLastError()).rfind("The file is damaged or incomplete", 0), 0u)
        << image.GetLastError();
}

const QByteArray kBmp = Encoded(GradientImage(), IMAGE_FORMAT_BMP);
const QByteArray kRle8 = Bmp(20, 7, 8, kBmpRle8, RleRows(20, 7), 256);
const QByteArray kGradientGif = Encoded(GradientImage(), IMAGE_FORMAT_GIF);
const QByteArray kPng = Encoded(GradientImage(), IMAGE_FORMAT_PNG);
const QByteArray kTiff = Encoded(GradientImage(), IMAGE_FORMAT_TIFF);

INSTANTIATE_TEST_SUITE_P(
    Formats, CImageFileReaderCut,
    ::testing::Values(CutCase{"bmp", kBmp, Share(kBmp, 0.7)},
                      CutCase{"bmp_rle8", kRle8, Share(kRle8, 0.9)},
                      CutCase{"gif", kGradientGif, Share(kGradientGif, 0.7)},
                      CutCase{"gif_before_block_end", kGif, Share(kGif, 0.97)},
                      // the data stops where a sub-block ends, pixels short
                      CutCase{"gif_at_a_block_end", kGradientGif, GifFirstDataBlock(kGradientGif)},
                      CutCase{"jpeg", kJpeg, Share(kJpeg, 0.7)},
                      CutCase{"jpeg_progressive", kProgressiveJpeg, Share(kProgressiveJpeg, 0.7)},
                      // every scan whole, the last one missing
                      CutCase{"jpeg_progressive_at_a_scan_start", kProgressiveJpeg, BeforeLastScan(kProgressiveJpeg)},
                      CutCase{"png", kPng, Share(kPng, 0.7)},
                      CutCase{"tiff", kTiff, Share(kTiff, 0.7)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
