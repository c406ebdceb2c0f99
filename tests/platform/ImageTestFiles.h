#pragma once
// Scratch files for the image tests: a folder that disappears with the
// test, raw byte access, and small images whose every pixel is known.

#include "CxImage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <string>

class ScratchFolder {
public:
    std::string Path(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }
    QString Folder() const { return m_dir.path(); }
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
};

inline QByteArray ReadBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteBytes(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool StartsWith(const QByteArray& bytes, const char* magic, int length)
{
    return bytes.startsWith(QByteArray(magic, length));
}

inline RGBQUAD Quad(BYTE r, BYTE g, BYTE b, BYTE a = 0)
{
    RGBQUAD q;
    q.rgbRed = r;
    q.rgbGreen = g;
    q.rgbBlue = b;
    q.rgbReserved = a;
    return q;
}

inline bool SameQuad(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue
        && a.rgbReserved == b.rgbReserved;
}

// Odd sizes, so a row of 3-byte pixels needs padding in most file formats
// and a mix-up of rows, columns or channels shows.
constexpr int kTestWidth = 37;
constexpr int kTestHeight = 23;

// A smooth image with far more than 256 colours.
inline CxImage GradientImage()
{
    CxImage image;
    image.Create(kTestWidth, kTestHeight, 24);
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            image.SetPixelColor(x, y, RGB(BYTE(x * 255 / (kTestWidth - 1)), BYTE(y * 255 / (kTestHeight - 1)),
                                          BYTE((x + y) * 3)));
    return image;
}

// Eight colours in blocks, distinct in every channel.
inline CxImage FewColourImage()
{
    static const COLORREF kColours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(250, 250, 250),
                                        RGB(1, 2, 3), RGB(128, 64, 32), RGB(7, 200, 99), RGB(33, 33, 190)};
    CxImage image;
    image.Create(kTestWidth, kTestHeight, 24);
    for (int y = 0; y < kTestHeight; ++y)
        for (int x = 0; x < kTestWidth; ++x)
            image.SetPixelColor(x, y, kColours[(x / 5 + 3 * (y / 4)) % 8]);
    return image;
}

struct Difference {
    int max = 0;        // of any channel of any pixel
    double mean = 0;    // over all channels of all pixels
};

// Sizes must agree.
inline Difference Compare(const CxImage& a, const CxImage& b)
{
    Difference d;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, y, false);
            const RGBQUAD q = b.GetPixelColor(x, y, false);
            for (int diff : {p.rgbRed - q.rgbRed, p.rgbGreen - q.rgbGreen, p.rgbBlue - q.rgbBlue}) {
                d.max = std::max(d.max, std::abs(diff));
                d.mean += std::abs(diff);
            }
        }
    d.mean /= 3.0 * a.GetWidth() * a.GetHeight();
    return d;
}
