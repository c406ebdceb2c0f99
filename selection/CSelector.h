#pragma once
// The interface through which a view drives a selection tool. The view hands
// every mouse event to its selector, repaints when the selector asks for it,
// draws the selector's outline over the image, and on Copy has the selector
// fill the blend solver with the selected region.

#include "WinTypes.h"

class CBlendSolver;
class CDC;
class CImageBuffer;

enum : BYTE {
    SELECTOR_NONE = 0,
    SELECTOR_RECTANGLE = 1,
    SELECTOR_POLYGON = 2,
    SELECTOR_FREE = 3,
};

// The handling of a mouse event that a kind of selector does not use.
inline bool CSelectorNoOp(POINT /*point*/)
{
    return false;
}

class CSelector {
public:
    CSelector() = default;
    CSelector(const CSelector&) = delete;
    CSelector& operator=(const CSelector&) = delete;
    virtual ~CSelector();

    // Each mouse operation takes the point in image coordinates and returns
    // true when the view must repaint.
    virtual bool OnLButtonDown(POINT point) = 0;
    virtual bool OnLButtonUp(POINT point) = 0;
    virtual bool OnMouseMove(POINT point) = 0;
    virtual bool OnRButtonDown(POINT point) = 0;
    // True when the solver now holds the selected region of the image.
    virtual bool CopyRegion(CImageBuffer* image, CBlendSolver* solver) = 0;
    // Whether the selection outlines something to copy. A closed free
    // stroke too short to enclose anything is offered for Copy all the
    // same, and copies nothing; any other copy that fails ran short of memory.
    virtual bool HasSomethingToCopy() const;
    virtual void Draw(CDC* pDC) = 0;
    virtual BYTE GetKind();

    // Read by the view: it draws and copies only while m_bEmpty is false,
    // and offers Copy only while m_bTracking is false too.
    bool m_bEmpty = true;
    bool m_bTracking = false;
};
