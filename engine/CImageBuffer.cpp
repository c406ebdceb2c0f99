/*
 * Holds one CxImage with a flag saying whether it holds a loaded image.
 */
#include "CImageBuffer.h"

#include "CDC.h"

CImageBuffer::CImageBuffer()
    : m_bEmpty(true)
    , m_image(IMAGE_FORMAT_OWN)
{
}

CImageBuffer::~CImageBuffer()
{
    m_image.Destroy();
}

bool CImageBuffer::Load(const char* path)
{
    const bool loaded = m_image.Load(path, IMAGE_FORMAT_OWN);
    m_bEmpty = !loaded;
    return loaded;
}

bool CImageBuffer::Save(const char* path, DWORD type) const
{
    // IMAGE_FORMAT_OWN is replaced by the loaded image's own type.
    if (type == IMAGE_FORMAT_OWN)
        type = m_image.GetType();
    return m_image.Save(path, type);
}

long CImageBuffer::Draw(CDC* pDC) const
{
    return m_image.Draw2(pDC->m_hDC, 0, 0, -1, -1);
}

CImageBuffer& CImageBuffer::Assign(const CImageBuffer& source)
{
    // CxImage's assignment copies the pixels; the flag follows.
    m_image = source.m_image;
    m_bEmpty = source.m_bEmpty;
    return *this;
}
