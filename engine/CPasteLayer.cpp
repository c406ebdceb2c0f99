#include "CPasteLayer.h"

#include "CDC.h"
#include "CImageBuffer.h"
#include "CPen.h"

#include <cstdint>
#include <new>
#include <vector>

CPasteLayer::CPasteLayer(CBlendSolver* solver, bool preview)
    : m_pSolver(solver)
    , m_bPreview(preview)
{
}

bool CPasteLayer::HasRegion() const
{
    return m_pSolver && m_pSolver->Region().Unknowns() != 0;
}

bool CPasteLayer::IsInside() const
{
    // A closed document leaves no target behind: nothing fits then.
    if (!m_pTarget || !m_pSolver)
        return false;
    // 64 bits so that a centre near the end of the int range cannot wrap
    // round into a false fit.
    const std::int64_t x = m_layerImage.m_x;
    const std::int64_t y = m_layerImage.m_y;
    const std::int64_t halfWidth = m_pSolver->Region().Width() / 2;
    const std::int64_t halfHeight = m_pSolver->Region().Height() / 2;
    const CxImage& image = m_pTarget->m_image;
    return x >= halfWidth && x + halfWidth < image.GetWidth()
        && y >= halfHeight && y + halfHeight < image.GetHeight();
}

bool CPasteLayer::MoveTo(const POINT& point)
{
    if (!m_bArmed)
        return false;
    StoreCentre(point);
    m_lastRefusal = Refusal::None;
    if (m_bPreview && IsInside() && !ComposeAt(point))
        Refuse(RefusalFor(m_pSolver->LastSolve().failure));
    return true;
}

bool CPasteLayer::Draw(CDC* pDC)
{
    if (!m_pSolver)
        return true;
    DrawOutline(pDC);
    if (m_bPreview && !m_layerImage.m_bEmpty && IsInside())
        m_layerImage.DrawCentred(pDC);
    return true;
}

// The region's outline, dotted and XORed so that drawing it again erases
// it, with the region's origin on the layer's centre.
void CPasteLayer::DrawOutline(CDC* pDC) const
{
    const CBlendRegion& region = m_pSolver->Region();
    const std::vector<POINT>& outline = region.Outline();
    const int saved = pDC->SaveDC();
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->SetROP2(R2_XORPEN);
    pDC->SetBkMode(TRANSPARENT);
    CPen pen(PS_DOT, 1, RGB(255, 255, 255));
    pDC->SelectObject(&pen);
    // Outline points are in source coordinates.
    pDC->SetViewportOrg(m_layerImage.m_x - region.Origin().x, m_layerImage.m_y - region.Origin().y);
    pDC->Polyline(outline.data(), static_cast<int>(outline.size()));
    pDC->RestoreDC(saved);
    pen.DeleteObject();
}

bool CPasteLayer::PlaceAt(const POINT& point)
{
    StoreCentre(point);
    if (!IsInside())
        return Refuse(Refusal::DoesNotFit);
    // Composed before the target changes, so the blend sees the image as it
    // was before this placement.
    if (!ComposeAt(point))
        return Refuse(RefusalFor(m_pSolver->LastSolve().failure));
    // A layer that would write no pixel is no placement: the undo copy is
    // not spent on it, and the paste stays afloat.
    if (!HasRegion())
        return Refuse(Refusal::NotBlended);
    if (!KeepUndoCopy())
        return Refuse(Refusal::OutOfMemory);
    m_bArmed = false;
    m_layerImage.CompositeInto(m_pTarget, point.x, point.y);
    m_lastRefusal = Refusal::None;
    return true;
}

bool CPasteLayer::Cancel(const POINT&)
{
    m_bArmed = false;
    m_layerImage.Reset();
    return true;
}

void CPasteLayer::ForgetTarget(const CImageBuffer* target, const CImageBuffer* backup)
{
    const bool targetIsTheirs = target && m_pTarget == target;
    const bool backupIsTheirs = backup && m_pBackup == backup;
    if (!targetIsTheirs && !backupIsTheirs)
        return;
    m_pTarget = nullptr;
    m_pBackup = nullptr;
    m_bArmed = false;
}

bool CPasteLayer::ComposeAt(const POINT& point)
{
    return m_pSolver->Compose(&m_layerImage, m_nMode, m_pTarget, &point);
}

// The target as it is now becomes the undo copy; when memory for it cannot
// be had, false, with the undo copy held before left as it was.
bool CPasteLayer::KeepUndoCopy()
{
    if (!m_pBackup)
        return true;
    try {
        m_pBackup->Assign(*m_pTarget);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

CPasteLayer::Refusal CPasteLayer::RefusalFor(ComposeFailure failure)
{
    switch (failure) {
    case ComposeFailure::OutOfMemory:
        return Refusal::OutOfMemory;
    case ComposeFailure::DoesNotFit:
        return Refusal::DoesNotFit;
    default:
        return Refusal::NotBlended;
    }
}

bool CPasteLayer::Refuse(Refusal why)
{
    m_lastRefusal = why;
    return false;
}

void CPasteLayer::StoreCentre(const POINT& point)
{
    m_layerImage.m_x = point.x;
    m_layerImage.m_y = point.y;
}
