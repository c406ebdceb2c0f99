#pragma once
// The floating state of a paste: the copied region follows the mouse over
// one document's image, is fitted against it, optionally previewed in the
// current blend mode, and is finally placed (keeping an undo copy) or dropped.
// One instance, g_pasteLayer, serves every window.

#include "CBlendSolver.h"
#include "CLayerImage.h"
#include "WinTypes.h"

class CDC;
class CImageBuffer;

class CPasteLayer {
public:
    CPasteLayer(CBlendSolver* solver, bool preview);
    CPasteLayer(const CPasteLayer&) = delete;
    CPasteLayer& operator=(const CPasteLayer&) = delete;

    // True once a region with at least one interior cell has been copied.
    bool HasRegion() const;
    // Whether the region, centred at the stored centre, lies inside the
    // target; never true without a target.
    bool IsInside() const;

    // Repaint needed: false only when not armed. A preview that cannot be
    // composed leaves its reason in LastRefusal.
    bool MoveTo(const POINT& point);
    bool Draw(CDC* pDC);
    // False when the region does not fit at the point (IsInside is then
    // false), could not be blended there, or memory for the blend or the
    // undo copy ran out; whatever the reason, nothing is written, the backup
    // is left alone and the layer stays armed, centred at the point.
    bool PlaceAt(const POINT& point);
    bool Cancel(const POINT& point);

    // Why the last PlaceAt placed nothing, or the last MoveTo could not
    // compose its preview; None after one that placed, or that composed or
    // had nothing to compose.
    enum class Refusal { None, DoesNotFit, NotBlended, OutOfMemory };
    Refusal LastRefusal() const { return m_lastRefusal; }

    // A document is closing: stop pointing at its images and stop pasting
    // into it, so no later repaint reads freed pixels.
    void ForgetTarget(const CImageBuffer* target, const CImageBuffer* backup);

    CLayerImage m_layerImage;
    CBlendSolver* m_pSolver;
    CImageBuffer* m_pTarget = nullptr;
    CImageBuffer* m_pBackup = nullptr;
    bool m_bPreview;
    bool m_bArmed = false;
    BlendMode m_nMode = BLEND_SEAMLESS;

private:
    void StoreCentre(const POINT& point);
    void DrawOutline(CDC* pDC) const;
    bool ComposeAt(const POINT& point);
    bool KeepUndoCopy();
    static Refusal RefusalFor(ComposeFailure failure);
    bool Refuse(Refusal why);

    Refusal m_lastRefusal = Refusal::None;
};

extern CPasteLayer g_pasteLayer;
