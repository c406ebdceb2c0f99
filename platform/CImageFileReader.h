#pragma once
// Decodes an image file of one of the five formats the editor reads. The
// format comes from the file's leading bytes only, never from its name, and
// only that format's decoder is ever run on the file. The size from the
// header is checked before any pixels are allocated, so a file that claims
// an absurd size is refused at no cost.

#include "WinTypes.h"

#include <QFile>
#include <QImageReader>
#include <QSize>

class CxImage;

class CImageFileReader {
public:
    // True when path names a regular file of a recognised format whose
    // header gives a size the image can hold (CxImage::IsManageableSize).
    bool Open(const char* path);
    // The image type code of the opened file's format.
    DWORD Format() const { return m_format; }
    QSize Size() const { return m_size; }
    // Decodes the opened file into image as 24-bit colour, with an alpha
    // plane when the file has transparency. False when the data is damaged;
    // image is then left in an unspecified state for the caller to discard.
    bool Read(CxImage& image);

private:
    QFile m_file;
    QImageReader m_reader;
    DWORD m_format = 0;
    QSize m_size;
};
