#pragma once
// Selects a free-hand area: the stroke drawn while the left button is held
// down, closed back to its start when the button is released.

#include "CPointListSelector.h"

class CFreeSelector : public CPointListSelector {
public:
    bool OnLButtonDown(POINT point) override;
    bool OnLButtonUp(POINT point) override;
    bool OnMouseMove(POINT point) override;
    bool OnRButtonDown(POINT point) override;
    void Draw(CDC* pDC) override;
    BYTE GetKind() override;

private:
    void AddPoint(POINT point);
};
