#pragma once
// The engine's own result for a selection placed into a target, worked out
// apart from the program's windows, and top-down pixel reads of its buffers:
// what the tests compare the program's screens and saved files with.

#include "CBlendSolver.h"
#include "CImageBuffer.h"
#include "CLayerImage.h"
#include "CSelector.h"

#include <QColor>

inline QColor PixelOf(const CImageBuffer& buffer, int x, int y)
{
    const CxImage& image = buffer.m_image;
    const RGBQUAD q = image.GetPixelColor(x, image.GetHeight() - 1 - y, false);
    return QColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Copies the selector's region of source into solver, composes it in mode
// centred at placedAt and writes it into result, a copy of target. False
// when the copy or the composite fails. The solver keeps the region, so a
// caller can tell where the composite may have written.
inline bool ComposeSelection(CSelector* selector, const CImageBuffer& source, const CImageBuffer& target,
                             BlendMode mode, POINT placedAt, CBlendSolver* solver, CImageBuffer* result)
{
    CImageBuffer sourceCopy;
    sourceCopy.Assign(source);
    if (!selector->CopyRegion(&sourceCopy, solver))
        return false;
    CLayerImage layer;
    solver->Compose(&layer, mode, &target, &placedAt);
    result->Assign(target);
    return layer.CompositeInto(result, placedAt.x, placedAt.y);
}
