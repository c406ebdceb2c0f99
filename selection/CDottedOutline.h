#pragma once
// The look of every selection outline: a dotted white pen XORed onto the
// picture, so drawing the same outline twice restores the pixels under it.
// While an object of this class lives, the device context draws in that
// style; its destructor gives the device context its previous state back.

#include "CPen.h"

class CDC;

class CDottedOutline {
public:
    explicit CDottedOutline(CDC* pDC);
    ~CDottedOutline();
    CDottedOutline(const CDottedOutline&) = delete;
    CDottedOutline& operator=(const CDottedOutline&) = delete;

private:
    CDC* m_pDC;
    int m_nSavedState;
    CPen m_pen;
};
