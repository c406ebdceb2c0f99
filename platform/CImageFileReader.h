#pragma once
// Decodes an image file of one of the five formats the editor reads. The
// format comes from the file's leading bytes only, never from its name, and
// only that format's decoder is ever run on the file. Before any pixels are
// allocated the header's size is checked against what the editor takes on
// and, where the format and its compression set a least size, against what
// the file's bytes could hold; the data is checked to run on to its end, so
// a file that claims more than it has costs little and a cut-short one is
// refused rather than filled in.

#include "CTiffReader.h"
#include "ImageFileClaim.h"
#include "WinTypes.h"

#include <QFile>
#include <QImageReader>
#include <QSize>

#include <string>

class CxImage;

class CImageFileReader {
public:
    // True when path names a regular file of a recognised format whose
    // header gives a size the image can hold (CxImage::IsManageableSize)
    // and whose bytes can hold that size and run to the data's end.
    bool Open(const char* path);
    // The image type code of the opened file's format.
    DWORD Format() const { return m_format; }
    QSize Size() const { return m_size; }
    // Decodes the opened file into image as 24-bit colour, with an alpha
    // plane when the file has transparency. False when the data is damaged;
    // image is then left in an unspecified state for the caller to discard.
    bool Read(CxImage& image);

    // Why Open or Read failed.
    ImageFileFailure Failure() const { return m_failure; }
    // The failure in a sentence for the user; empty for a file that is no
    // image at all, which needs no explanation beyond the failed open.
    std::string Explanation() const;

private:
    bool Fail(ImageFileFailure failure);
    ImageFileClaim Claim(FileBytes bytes);
    bool DecodesItself() const;
    bool ReadWithQt(CxImage& image);
    ImageFileFailure ReadItself(CxImage& image);

    QFile m_file;
    FileBytes m_bytes;
    QImageReader m_reader;
    CTiffReader m_tiff;
    DWORD m_format = 0;
    QSize m_size;
    ImageFileFailure m_failure = ImageFileFailure::NotAnImage;
};
