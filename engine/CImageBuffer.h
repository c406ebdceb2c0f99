#pragma once
// The program's image: one CxImage and a flag that says whether the buffer
// holds an image. Documents own two: the current image and the undo copy.

#include "CxImage.h"

class CDC;

class CImageBuffer {
public:
    CImageBuffer();
    ~CImageBuffer();
    CImageBuffer(const CImageBuffer&) = delete;            // copy with Assign
    CImageBuffer& operator=(const CImageBuffer&) = delete;

    // Recognises the format from the file's content; m_bEmpty becomes !result.
    bool Load(const char* path);
    // type 0 saves in the format the image was loaded with.
    bool Save(const char* path, DWORD type) const;
    // The whole image at the device context's (0, 0), in its own size.
    long Draw(CDC* pDC) const;
    CImageBuffer& Assign(const CImageBuffer& source);

    bool m_bEmpty;
    CxImage m_image;
};
