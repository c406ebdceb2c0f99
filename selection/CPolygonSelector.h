#pragma once
// Selects a polygon: each left press adds a vertex, a rubber band follows
// the mouse to the next one, and a right press closes the polygon.

#include "CPointListSelector.h"

class CPolygonSelector : public CPointListSelector {
public:
    bool OnLButtonDown(POINT point) override;
    bool OnLButtonUp(POINT point) override;
    bool OnMouseMove(POINT point) override;
    bool OnRButtonDown(POINT point) override;
    void Draw(CDC* pDC) override;
    BYTE GetKind() override;
};
