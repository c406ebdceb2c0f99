#pragma once
// Small files that claim a large image, for the tests and the benchmarks:
// damaged ones, which a reader must refuse before the image costs time and
// memory, and valid ones of the same shapes, which must open. TIFFs are
// written by libtiff, or byte by byte where libtiff would not write the
// layout; GIFs byte by byte.

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace large_claim {

// Bytes that no codec takes for valid data, the same on every run.
inline QByteArray Junk(int count, std::uint32_t seed = 2463534242u)
{
    QByteArray bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        bytes.append(char(seed >> 24));
    }
    return bytes;
}

inline void AppendLittleEndian(QByteArray& bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// ---- TIFF

struct TiffShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t bits = 8;
    std::uint16_t samples = 3;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    std::uint32_t rowsPerStrip = 0;   // 0: the whole image in one strip
    std::uint32_t tileSide = 0;       // 0: strips, else square tiles
    bool unassociatedAlpha = false;   // the last sample
};

// The side of the largest square image the editor opens.
constexpr std::uint32_t kLargestSide = 16384;

// 8-bit RGB of the largest size, in one strip.
inline TiffShape LargestRgb(std::uint16_t compression)
{
    return TiffShape{kLargestSide, kLargestSide, compression};
}

inline TiffShape Bilevel(std::uint32_t width, std::uint32_t height, std::uint16_t compression)
{
    return TiffShape{width, height, compression, 1, 1, PHOTOMETRIC_MINISWHITE};
}

inline void SetFields(TIFF* tiff, const TiffShape& shape)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, shape.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, shape.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, shape.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, shape.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, shape.compression);
    // every strip a whole JPEG, tables and all, so that its bytes stand alone
    if (shape.compression == COMPRESSION_JPEG)
        TIFFSetField(tiff, TIFFTAG_JPEGTABLESMODE, 0);
    if (shape.unassociatedAlpha) {
        const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    if (shape.tileSide) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, shape.tileSide);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, shape.tileSide);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, shape.rowsPerStrip ? shape.rowsPerStrip : shape.height);
    }
}

// A TIFF of the shape whose strips or tiles hold `pieces` as they are: the
// compressed data, valid or not. Empty when it could not be written.
inline QByteArray TiffOfPieces(const TiffShape& shape, const std::vector<QByteArray>& pieces)
{
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    TIFF* tiff = TIFFOpen(file.fileName().toLocal8Bit().constData(), "w");
    if (!tiff)
        return QByteArray();
    SetFields(tiff, shape);
    bool written = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        void* data = const_cast<char*>(pieces[i].constData());
        const tmsize_t size = pieces[i].size();
        written = written
            && (shape.tileSide ? TIFFWriteRawTile(tiff, std::uint32_t(i), data, size)
                               : TIFFWriteRawStrip(tiff, std::uint32_t(i), data, size))
                >= 0;
    }
    TIFFClose(tiff);
    return written ? file.readAll() : QByteArray();
}

// The compressed data of one strip of `rows` rows, or of one tile, of the
// shape, every byte of its samples `level`.
inline QByteArray CodedPiece(TiffShape shape, std::uint32_t rows, std::uint8_t level)
{
    shape.height = shape.tileSide ? shape.tileSide : rows;
    shape.width = shape.tileSide ? shape.tileSide : shape.width;
    shape.rowsPerStrip = 0;
    QTemporaryFile file;
    if (!file.open())
        return QByteArray();
    const QByteArray name = file.fileName().toLocal8Bit();
    TIFF* tiff = TIFFOpen(name.constData(), "w");
    if (!tiff)
        return QByteArray();
    SetFields(tiff, shape);
    const tmsize_t size = shape.tileSide ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    std::vector<std::uint8_t> samples(std::size_t(size), level);
    const bool written = (shape.tileSide ? TIFFWriteEncodedTile(tiff, 0, samples.data(), size)
                                         : TIFFWriteEncodedStrip(tiff, 0, samples.data(), size))
        >= 0;
    TIFFClose(tiff);
    tiff = written ? TIFFOpen(name.constData(), "r") : nullptr;
    if (!tiff)
        return QByteArray();
    QByteArray piece(qsizetype(TIFFGetStrileByteCount(tiff, 0)), '\0');
    const tmsize_t read = shape.tileSide ? TIFFReadRawTile(tiff, 0, piece.data(), piece.size())
                                         : TIFFReadRawStrip(tiff, 0, piece.data(), piece.size());
    TIFFClose(tiff);
    return read == piece.size() ? piece : QByteArray();
}

// Fax coding of junk: more than a bit for each row, so the file passes for
// large enough, but no valid code words.
inline QByteArray FaxJunk(std::uint32_t side, int junkBytes)
{
    return TiffOfPieces(Bilevel(side, side, COMPRESSION_CCITTFAX4), {Junk(junkBytes)});
}

// A white fax page: a code word of one bit for each row.
inline QByteArray WhiteFaxPage(std::uint32_t side)
{
    const TiffShape shape = Bilevel(side, side, COMPRESSION_CCITTFAX4);
    return TiffOfPieces(shape, {CodedPiece(shape, side, 0)});
}

// Valid strips of `rowsPerStrip` rows, except that every strip after the first is junk.
inline QByteArray JunkAfterFirstStrip(TiffShape shape, std::uint32_t rowsPerStrip, int junkBytes)
{
    shape.rowsPerStrip = rowsPerStrip;
    std::vector<QByteArray> strips{CodedPiece(shape, rowsPerStrip, 0)};
    for (std::uint32_t row = rowsPerStrip; row < shape.height; row += rowsPerStrip)
        strips.push_back(Junk(junkBytes, row));
    return TiffOfPieces(shape, strips);
}

// One strip for the whole image whose data is valid for its first
// `validRows` rows and junk after them.
inline QByteArray JunkAfterValidRows(const TiffShape& shape, std::uint32_t validRows, int junkBytes)
{
    return TiffOfPieces(shape, {CodedPiece(shape, validRows, 0) + Junk(junkBytes)});
}

using Damage = QByteArray (*)(const QByteArray&);

// Strips or tiles of the shape that all hold the same valid data, every
// sample `level`, but the one numbered `damaged`, if any, which holds what
// `damage` makes of that data. The strips' rows must divide the height.
inline QByteArray SamePieces(const TiffShape& shape, std::uint8_t level, int damaged = -1, Damage damage = nullptr)
{
    const std::uint32_t side = shape.tileSide;
    const std::uint32_t rows = side ? side : shape.rowsPerStrip ? shape.rowsPerStrip : shape.height;
    const std::uint32_t across = side ? (shape.width + side - 1) / side : 1;
    const std::uint32_t down = (shape.height + rows - 1) / rows;
    std::vector<QByteArray> pieces(std::size_t(across) * down, CodedPiece(shape, rows, level));
    if (damaged >= 0 && std::size_t(damaged) < pieces.size())
        pieces[std::size_t(damaged)] = damage(pieces[std::size_t(damaged)]);
    return TiffOfPieces(shape, pieces);
}

// Eight bytes in the middle of the data turned over.
inline QByteArray TurnedOver(const QByteArray& data)
{
    QByteArray broken = data;
    for (qsizetype i = data.size() / 2 - 4; i >= 0 && i < data.size() / 2 + 4 && i < data.size(); ++i)
        broken[i] = char(~broken[i]);
    return broken;
}

// A JPEG whose coded data stops a few bytes short, then its end marker.
inline QByteArray EndingEarly(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.size() - 2 - 6) + QByteArray("\xFF\xD9", 2);
}

// A field of a TIFF directory: SHORT (3) or LONG (4) values.
struct TiffField {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint32_t> values;
};

// Where TiffFile puts the data it is given.
constexpr std::uint32_t kTiffDataAt = 8;

// A little-endian TIFF of `data` at kTiffDataAt and one directory of
// `fields`, in the order of their tags; values that do not fit in a field
// follow the directory.
inline QByteArray TiffFile(const QByteArray& data, const std::vector<TiffField>& fields)
{
    const std::uint32_t directoryAt = kTiffDataAt + std::uint32_t(data.size());
    std::uint32_t valuesAt = directoryAt + 2 + std::uint32_t(fields.size()) * 12 + 4;
    QByteArray file("II*\0", 4);
    AppendLittleEndian(file, directoryAt, 4);
    file.append(data);
    AppendLittleEndian(file, std::uint32_t(fields.size()), 2);
    QByteArray values;
    for (const TiffField& f : fields) {
        const int size = f.type == 3 ? 2 : 4;
        AppendLittleEndian(file, f.tag, 2);
        AppendLittleEndian(file, f.type, 2);
        AppendLittleEndian(file, std::uint32_t(f.values.size()), 4);
        QByteArray packed;
        for (std::uint32_t v : f.values)
            AppendLittleEndian(packed, v, size);
        if (packed.size() <= 4) {
            file.append(packed + QByteArray(4 - packed.size(), '\0'));
        } else {
            AppendLittleEndian(file, valuesAt + std::uint32_t(values.size()), 4);
            values.append(packed);
        }
    }
    AppendLittleEndian(file, 0, 4);
    return file + values;
}

// An 8-bit RGB TIFF of one-row strips that all point at the same bytes: one
// row, every sample `level`, compressed as `compression` says.
inline QByteArray RowsSharingOneStrip(std::uint32_t width, std::uint32_t height, std::uint16_t compression,
                                      std::uint8_t level)
{
    const TiffShape shape{width, 1, compression};
    const QByteArray row = CodedPiece(shape, 1, level);
    return TiffFile(row, {{TIFFTAG_IMAGEWIDTH, 4, {width}},
                          {TIFFTAG_IMAGELENGTH, 4, {height}},
                          {TIFFTAG_BITSPERSAMPLE, 3, {8, 8, 8}},
                          {TIFFTAG_COMPRESSION, 3, {compression}},
                          {TIFFTAG_PHOTOMETRIC, 3, {PHOTOMETRIC_RGB}},
                          {TIFFTAG_STRIPOFFSETS, 4, std::vector<std::uint32_t>(height, kTiffDataAt)},
                          {TIFFTAG_SAMPLESPERPIXEL, 3, {3}},
                          {TIFFTAG_ROWSPERSTRIP, 4, {1}},
                          {TIFFTAG_STRIPBYTECOUNTS, 4, std::vector<std::uint32_t>(height, std::uint32_t(row.size()))}});
}

// ---- BMP

enum BmpCompression { kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2 };

// Palette entry i of the test BMPs: blue i, green 255 - i, red i ^ 0x5A;
// entry 0 is not black.
inline std::uint32_t PaletteEntry(int i)
{
    return std::uint32_t(i) | std::uint32_t(255 - i) << 8 | std::uint32_t(i ^ 0x5A) << 16;
}

// A BMP with a 40-byte header, a palette of `colours` entries for depths up
// to 8 bits, and then `data` as the pixels.
inline QByteArray Bmp(std::int32_t width, std::int32_t height, int bits, int compression, const QByteArray& data,
                      int colours = 0)
{
    const std::uint32_t offset = 54 + 4 * colours;
    QByteArray file("BM");
    AppendLittleEndian(file, offset + std::uint32_t(data.size()), 4);
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, offset, 4);
    AppendLittleEndian(file, 40, 4);
    AppendLittleEndian(file, std::uint32_t(width), 4);
    AppendLittleEndian(file, std::uint32_t(height), 4);
    AppendLittleEndian(file, 1, 2);
    AppendLittleEndian(file, bits, 2);
    AppendLittleEndian(file, compression, 4);
    AppendLittleEndian(file, std::uint32_t(data.size()), 4);
    AppendLittleEndian(file, 0, 4);   // resolution
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, colours, 4);
    AppendLittleEndian(file, 0, 4);
    for (int i = 0; i < colours; ++i)
        AppendLittleEndian(file, PaletteEntry(i), 4);
    return file + data;
}

// Run-length data that ends at once with an end-of-bitmap code: every
// pixel takes the palette's first colour.
inline QByteArray BmpEndingAtOnce(std::int32_t side)
{
    return Bmp(side, side, 8, kBmpRle8, QByteArray("\0\1", 2), 2);
}

// ---- GIF

// A GIF89a screen with a two-colour table, black and white, and on it one
// frame whose LZW data (code size 2) is `data`, in one sub-block.
inline QByteArray GifFrame(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t left,
                           std::uint16_t top, std::uint16_t width, std::uint16_t height, const QByteArray& data)
{
    QByteArray file("GIF89a");
    AppendLittleEndian(file, screenWidth, 2);
    AppendLittleEndian(file, screenHeight, 2);
    file.append("\x80\0\0", 3);
    file.append("\0\0\0\xFF\xFF\xFF", 6);
    file.append(',');
    for (std::uint16_t field : {left, top, width, height})
        AppendLittleEndian(file, field, 2);
    file.append("\0\x02", 2);
    file.append(char(data.size()));
    file.append(data);
    return file + QByteArray("\0;", 2);
}

// An 8 by 8 frame whose data ends after its first pixel: a clear code, a
// white pixel, and the end code, three bits each.
inline QByteArray GifFrameEndingAtOnce(std::uint16_t screenSide)
{
    return GifFrame(screenSide, screenSide, 0, 0, 8, 8, QByteArray("\x4C\x01", 2));
}

// A frame of one white pixel at (left, top): a clear code, the pixel and the end code.
inline QByteArray GifOnePixelFrame(std::uint16_t screenSide, std::uint16_t left, std::uint16_t top)
{
    return GifFrame(screenSide, screenSide, left, top, 1, 1, QByteArray("\x4C\x01", 2));
}

} // namespace large_claim
