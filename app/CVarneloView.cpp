#include "CVarneloView.h"

#include "CDC.h"
#include "CFileDialog.h"
#include "CFreeSelector.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CPasteLayer.h"
#include "CPointListSelector.h"
#include "CPolygonSelector.h"
#include "CRectangleSelector.h"
#include "CRepaintArea.h"
#include "CVarneloDoc.h"
#include "CWaitCursor.h"
#include "CWinApp.h"
#include "resource.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QPointer>
#include <QtMath>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

const char kNotValidForPaste[] = "Position is NOT valid for paste!";
const char kNotBlended[] = "The region could not be blended here. Nothing was pasted.";
const char kOutOfMemory[] = "There is not enough memory to paste the region. Nothing was pasted.";
const char kSaveFailed[] = "An error occurred! Failed to save image!";
const char kCopyOutOfMemory[] = "There is not enough memory to copy the region. Nothing was copied.";
const char kCopyOutOfMemoryKept[] =
    "There is not enough memory to copy the region. The region copied before is kept.";
const char kPreviewNotBlended[] = "The region could not be blended here: only its outline is shown.";
const char kPreviewOutOfMemory[] = "There is not enough memory to preview the region: only its outline is shown.";

// The frame leaves this much room around the image, as the document windows
// have always been sized; what the frame's own borders do not take shows
// the background.
constexpr int kFrameAllowance = 10;

// A compose expected to take longer than this shows that the program is
// busy; a shorter one ends before a flashing cursor could help.
constexpr double kNoticeableSeconds = 0.1;
const char kBlending[] = "Blending the pasted region...";

struct SaveFormat {
    const char* extensions[2];  // accepted as they stand, in any case
    const char* appended;       // added to any other name
    DWORD type;
};

const char kSaveFilter[] =
    "Bitmap (*.bmp)|*.bmp|GIF (*.gif)|*.gif|JPEG (*.jpg;*.jpeg)|*.jpg; *.jpeg|"
    "PNG (*.png)|*.png|TIFF (*.tif;*.tiff)|*.tif; *.tiff||";

// One entry per filter entry, in the filter's order.
const SaveFormat kSaveFormats[] = {
    {{"bmp", nullptr}, ".bmp", IMAGE_FORMAT_BMP},
    {{"gif", nullptr}, ".gif", IMAGE_FORMAT_GIF},
    {{"jpg", "jpeg"}, ".jpg", IMAGE_FORMAT_JPEG},
    {{"png", nullptr}, ".png", IMAGE_FORMAT_PNG},
    {{"tif", "tiff"}, ".tif", IMAGE_FORMAT_TIFF},
};

bool Accepts(const SaveFormat& format, const QString& extension)
{
    for (const char* accepted : format.extensions) {
        if (accepted && extension.compare(QLatin1String(accepted), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The paste layer composes through the solver; a big region in a solving
// mode keeps the program busy long enough to show it.
bool ComposeTakesLong()
{
    return g_pasteLayer.HasRegion()
        && g_pasteLayer.m_pSolver->ExpectedComposeSeconds(g_pasteLayer.m_nMode) > kNoticeableSeconds;
}

// While a long compose holds the program: the wait cursor, and the status
// bar saying what it waits for.
class BlendingNotice {
public:
    explicit BlendingNotice(bool shown)
        : m_cursor(shown)
        , m_mainFrame(shown ? AfxGetMainWnd() : nullptr)
    {
        if (m_mainFrame)
            m_mainFrame->SetMessageText(kBlending);
    }
    ~BlendingNotice()
    {
        if (m_mainFrame)
            m_mainFrame->SetMessageText(QString());
    }
    BlendingNotice(const BlendingNotice&) = delete;
    BlendingNotice& operator=(const BlendingNotice&) = delete;

private:
    CWaitCursor m_cursor;   // first, so the cursor changes with the message's repaint
    CMDIFrameWnd* m_mainFrame;
};

int TitleBarHeight(const CMDIChildWnd* frame)
{
    QStyleOptionTitleBar option;
    option.initFrom(frame);
    option.titleBarFlags = frame->windowFlags();
    return frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame);
}

// The pixel under the mouse; client coordinates are image coordinates.
POINT ClientPoint(const QMouseEvent* event)
{
    return {qFloor(event->position().x()), qFloor(event->position().y())};
}

// What the user is told when a click placed nothing, in a box, and while a
// move could not compose the preview, in the status bar (null when the
// preview is not missing for it).
struct RefusalTexts {
    const char* click;
    const char* preview;
};

RefusalTexts TextsFor(CPasteLayer::Refusal why)
{
    switch (why) {
    case CPasteLayer::Refusal::OutOfMemory:
        return {kOutOfMemory, kPreviewOutOfMemory};
    case CPasteLayer::Refusal::NotBlended:
        return {kNotBlended, kPreviewNotBlended};
    case CPasteLayer::Refusal::DoesNotFit:
    case CPasteLayer::Refusal::None:
        break;
    }
    return {kNotValidForPaste, nullptr};
}

// Shows why the preview is missing, or null: takes back what was shown
// before, and only that, so other messages are left alone. The status bar
// rather than a box, since the mouse keeps moving.
void ShowPreviewTrouble(const char* why)
{
    CMDIFrameWnd* mainFrame = AfxGetMainWnd();
    if (!mainFrame)
        return;
    const QString shown = mainFrame->GetMessageText();
    if (why && shown != QLatin1String(why))
        mainFrame->SetMessageText(why);
    else if (!why && (shown == QLatin1String(kPreviewNotBlended) || shown == QLatin1String(kPreviewOutOfMemory)))
        mainFrame->SetMessageText(QString());
}

template <class Selector>
std::unique_ptr<CSelector> MakeSelector()
{
    return std::unique_ptr<CSelector>(new (std::nothrow) Selector);
}

// A polyline is drawn segment by segment with its dots running on, so up to
// the first point that moved it looks as it did. An outline of a few points
// may not have been drawn at all, and is taken as changed from its start.
std::size_t FirstChangedSegment(const std::vector<POINT>& before, const std::vector<POINT>& after)
{
    constexpr std::size_t kLeastDrawn = 4;
    if (before.size() < kLeastDrawn || after.size() < kLeastDrawn)
        return 0;
    const auto moved = std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first;
    return std::max<std::ptrdiff_t>(moved - before.begin() - 1, 0);
}

std::vector<CVarneloView*> ImageViews()
{
    std::vector<CVarneloView*> views;
    if (const CMDIFrameWnd* mainFrame = AfxGetMainWnd()) {
        for (const CMDIChildWnd* frame : mainFrame->GetChildFrames()) {
            if (auto* view = dynamic_cast<CVarneloView*>(frame->GetActiveView()))
                views.push_back(view);
        }
    }
    return views;
}

} // namespace

CVarneloView::CVarneloView()
{
    // Selectors and the floating paste follow the mouse with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CVarneloView::~CVarneloView() = default;

CView* CVarneloView::CreateObject()
{
    return new (std::nothrow) CVarneloView;
}

CVarneloDoc* CVarneloView::GetDocument() const
{
    return static_cast<CVarneloDoc*>(CView::GetDocument());
}

const CMessageMap* CVarneloView::GetMessageMap() const
{
    static const CMessageMap map{CView::GetMessageMap(), {
        ON_COMMAND(ID_SELECTOR_RECTANGLE, &CVarneloView::OnSelectorRectangle),
        ON_UPDATE_COMMAND_UI(ID_SELECTOR_RECTANGLE, &CVarneloView::OnUpdateSelectorRectangle),
        ON_COMMAND(ID_SELECTOR_POLYGON, &CVarneloView::OnSelectorPolygon),
        ON_UPDATE_COMMAND_UI(ID_SELECTOR_POLYGON, &CVarneloView::OnUpdateSelectorPolygon),
        ON_COMMAND(ID_SELECTOR_FREE, &CVarneloView::OnSelectorFree),
        ON_UPDATE_COMMAND_UI(ID_SELECTOR_FREE, &CVarneloView::OnUpdateSelectorFree),
        ON_COMMAND(ID_EDIT_COPY, &CVarneloView::OnEditCopy),
        ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CVarneloView::OnUpdateEditCopy),
        ON_COMMAND(ID_EDIT_PASTE, &CVarneloView::OnEditPaste),
        ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CVarneloView::OnUpdateEditPaste),
        ON_COMMAND(ID_FILE_SAVE_AS, &CVarneloView::OnFileSaveAs),
    }};
    return &map;
}

void CVarneloView::OnInitialUpdate()
{
    const CVarneloDoc* document = GetDocument();
    CMDIChildWnd* frame = GetParentFrame();
    if (!document || !frame)
        return;
    const int width = document->m_current.m_image.GetWidth();
    const int height = document->m_current.m_image.GetHeight();
    // The frame gets the image's size plus the allowance; whatever of that
    // its own borders do not take goes to the client area, which is never
    // smaller than the image unless the MDI area is.
    const QMargins borders = frame->contentsMargins();
    const QSize decorations(borders.left() + borders.right(), borders.top() + borders.bottom());
    const QSize wanted(width + kFrameAllowance, height + TitleBarHeight(frame) + kFrameAllowance);
    const QSize client = (wanted - decorations).expandedTo(QSize(width, height));
    frame->SetClientSize(client.width(), client.height());
}

void CVarneloView::OnUpdate(CView*)
{
    m_bScreenCopyStale = true;
    Invalidate();
}

void CVarneloView::OnDraw(CDC* pDC)
{
    if (RefreshScreenCopy()) {
        CDC copy;
        copy.SelectObject(&m_screenCopy);
        pDC->BitBlt(0, 0, m_screenCopy.Width(), m_screenCopy.Height(), &copy, 0, 0, SRCCOPY);
    } else {
        DrawImage(pDC);
    }
    if (m_pSelector && !m_pSelector->m_bEmpty)
        m_pSelector->Draw(pDC);
    if (g_pasteLayer.m_bArmed)
        g_pasteLayer.Draw(pDC);
}

void CVarneloView::DrawImage(CDC* pDC) const
{
    // Right of and below the image the client area shows a plain background.
    RECT box;
    pDC->GetClipBox(&box);
    const QColor background = palette().color(QPalette::Dark);
    pDC->FillSolidRect(&box, RGB(background.red(), background.green(), background.blue()));
    if (const CVarneloDoc* document = GetDocument())
        document->m_current.Draw(pDC);
}

bool CVarneloView::RefreshScreenCopy()
{
    if (!m_bScreenCopyStale)
        return true;
    if (!SizeToClient(m_screenCopy))
        return false;
    CDC dc;
    dc.SelectObject(&m_screenCopy);
    DrawImage(&dc);
    m_bScreenCopyStale = false;
    return true;
}

void CVarneloView::OnLButtonDown(POINT point)
{
    if (m_pSelector) {
        ChangeSelection([&] { return m_pSelector->OnLButtonDown(point); });
        return;
    }
    if (!g_pasteLayer.m_bArmed)
        return;
    PointPasteLayerHere();
    bool placed = false;
    {
        BlendingNotice busy(ComposeTakesLong());
        // Placed or not, the centre is now at the click.
        ChangeFloatingPaste([&] {
            placed = g_pasteLayer.PlaceAt(point);
            return true;
        });
    }
    if (!placed) {
        MessageBox(TextsFor(g_pasteLayer.LastRefusal()).click);
        return;
    }
    GetDocument()->NotePlacement();
    GetDocument()->UpdateAllViews(nullptr);
}

void CVarneloView::OnLButtonUp(POINT point)
{
    if (m_pSelector)
        ChangeSelection([&] { return m_pSelector->OnLButtonUp(point); });
}

void CVarneloView::OnMouseMove(POINT point)
{
    if (m_pSelector) {
        ChangeSelection([&] { return m_pSelector->OnMouseMove(point); });
        return;
    }
    if (!g_pasteLayer.m_bArmed)
        return;
    PointPasteLayerHere();
    {
        BlendingNotice busy(g_pasteLayer.m_bPreview && ComposeTakesLong());
        ChangeFloatingPaste([&] { return g_pasteLayer.MoveTo(point); });
    }
    ShowPreviewTrouble(TextsFor(g_pasteLayer.LastRefusal()).preview);
}

void CVarneloView::OnRButtonDown(POINT point)
{
    if (m_pSelector) {
        ChangeSelection([&] { return m_pSelector->OnRButtonDown(point); });
        return;
    }
    if (!g_pasteLayer.m_bArmed)
        return;
    PointPasteLayerHere();
    ChangeFloatingPaste([&] { return g_pasteLayer.Cancel(point); });
}

void CVarneloView::OnSelectorRectangle() { ChooseSelector(MakeSelector<CRectangleSelector>()); }
void CVarneloView::OnSelectorPolygon() { ChooseSelector(MakeSelector<CPolygonSelector>()); }
void CVarneloView::OnSelectorFree() { ChooseSelector(MakeSelector<CFreeSelector>()); }

void CVarneloView::OnUpdateSelectorRectangle(CCmdUI* pCmdUI) { UpdateSelectorMark(pCmdUI, SELECTOR_RECTANGLE); }
void CVarneloView::OnUpdateSelectorPolygon(CCmdUI* pCmdUI) { UpdateSelectorMark(pCmdUI, SELECTOR_POLYGON); }
void CVarneloView::OnUpdateSelectorFree(CCmdUI* pCmdUI) { UpdateSelectorMark(pCmdUI, SELECTOR_FREE); }

void CVarneloView::OnEditCopy()
{
    if (!m_pSelector || !m_pSelector->HasSomethingToCopy())
        return;
    bool copied = false;
    // A paste floating meanwhile takes the new region's outline.
    ChangeFloatingPaste([&] {
        copied = CopySelection();
        return copied && g_pasteLayer.m_bArmed;
    });
    if (!copied)
        MessageBox(g_pasteLayer.HasRegion() ? kCopyOutOfMemoryKept : kCopyOutOfMemory);
}

// A selector builds the region apart and hands it to the solver only when
// it is whole, so a copy that runs out of memory, whether it answers false
// or the memory's request throws, leaves the region copied before in place.
bool CVarneloView::CopySelection()
{
    try {
        return m_pSelector->CopyRegion(&GetDocument()->m_current, &g_blendSolver);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CVarneloView::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pSelector && !m_pSelector->m_bEmpty && !m_pSelector->m_bTracking);
}

void CVarneloView::OnEditPaste()
{
    m_pSelector.reset();
    ChangeFloatingPaste([] {
        g_pasteLayer.m_bArmed = true;
        g_pasteLayer.m_layerImage.Reset();
        return true;
    });
    Invalidate();
}

void CVarneloView::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    // Runs whenever the program goes idle, so it only reports; Paste itself repaints.
    const bool hasRegion = g_pasteLayer.HasRegion();
    pCmdUI->Enable(hasRegion);
    if (hasRegion)
        pCmdUI->SetCheck(g_pasteLayer.m_bArmed);
}

void CVarneloView::OnFileSaveAs()
{
    CFileDialog dialog(false, {}, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING, kSaveFilter);
    if (dialog.DoModal() != IDOK)
        return;
    const int index = dialog.GetFilterIndex();
    if (index < 1 || index > int(std::size(kSaveFormats))) {
        MessageBox(kSaveFailed);
        return;
    }
    const SaveFormat& format = kSaveFormats[index - 1];
    QString name = dialog.GetFileName();
    const bool appended = !Accepts(format, dialog.GetFileExt());
    if (appended)
        name += QLatin1String(format.appended);
    const QString path = QDir(dialog.GetFolderPath()).filePath(name);
    // The dialog asked about the name as typed; a file under the name with
    // the extension added must not be replaced unasked either.
    if (appended && QFileInfo::exists(path)
        && MessageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(name), {},
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    if (!GetDocument()->SaveImage(path, format.type))
        MessageBox(kSaveFailed);
}

void CVarneloView::resizeEvent(QResizeEvent* event)
{
    m_bScreenCopyStale = true;
    CView::resizeEvent(event);
}

void CVarneloView::mousePressEvent(QMouseEvent* event)
{
    const POINT point = ClientPoint(event);
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(point);
}

void CVarneloView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt keeps reporting to the view that saw the press; a release outside
    // the client area belongs to whatever lies there, not to the selector.
    const POINT point = ClientPoint(event);
    if (event->button() == Qt::LeftButton && IsInClientArea(point))
        OnLButtonUp(point);
}

void CVarneloView::mouseMoveEvent(QMouseEvent* event)
{
    const POINT point = ClientPoint(event);
    if (IsInClientArea(point))
        OnMouseMove(point);
}

void CVarneloView::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double click is not a press here: neither the
    // selector nor the paste layer sees it.
}

void CVarneloView::ChooseSelector(std::unique_ptr<CSelector> selector)
{
    m_pSelector = std::move(selector);
    ChangeFloatingPaste([] {
        const bool wasArmed = std::exchange(g_pasteLayer.m_bArmed, false);
        g_pasteLayer.m_layerImage.Reset();
        return wasArmed;
    });
    Invalidate();
}

void CVarneloView::UpdateSelectorMark(CCmdUI* pCmdUI, BYTE kind) const
{
    pCmdUI->SetRadio(m_pSelector && m_pSelector->GetKind() == kind);
}

void CVarneloView::PointPasteLayerHere() const
{
    CVarneloDoc* document = GetDocument();
    g_pasteLayer.m_pTarget = &document->m_current;
    g_pasteLayer.m_pBackup = &document->m_backup;
}

bool CVarneloView::ChangeFloatingPaste(const std::function<bool()>& change)
{
    std::vector<std::pair<QPointer<CVarneloView>, QRegion>> before;
    for (CVarneloView* view : ImageViews())
        before.emplace_back(view, view->FloatingPasteArea());
    const bool changed = change();
    if (!g_pasteLayer.m_bArmed)
        ShowPreviewTrouble(nullptr);
    if (changed) {
        for (const auto& [view, area] : before) {
            if (view)
                view->update(area + view->FloatingPasteArea());
        }
    }
    return changed;
}

void CVarneloView::ChangeSelection(const std::function<bool()>& change)
{
    // A rectangle is drawn from its corners in an order of its own.
    const bool drawnAsListed = m_pSelector && m_pSelector->GetKind() != SELECTOR_RECTANGLE;
    const std::vector<POINT> before = SelectionOutline();
    if (!change())
        return;
    const std::vector<POINT> after = SelectionOutline();
    const std::size_t from = drawnAsListed ? FirstChangedSegment(before, after) : 0;
    CRepaintArea area(width(), height());
    for (const std::vector<POINT>* outline : {&before, &after}) {
        if (outline->size() > from)
            area.AddPolyline(outline->data() + from, int(outline->size() - from), 0, 0);
    }
    update(area.Region());
}

// The view holds a rectangle selector or one of the two that keep a list of points.
std::vector<POINT> CVarneloView::SelectionOutline() const
{
    if (!m_pSelector || m_pSelector->m_bEmpty)
        return {};
    if (m_pSelector->GetKind() == SELECTOR_RECTANGLE) {
        const RECT& r = static_cast<const CRectangleSelector*>(m_pSelector.get())->m_rect;
        return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    }
    return static_cast<const CPointListSelector*>(m_pSelector.get())->m_points;
}

// The floating paste draws its region's outline centred at the layer's
// centre in every view, and with the preview on its layer image as well.
QRegion CVarneloView::FloatingPasteArea() const
{
    const CBlendSolver* solver = g_pasteLayer.m_pSolver;
    if (!g_pasteLayer.m_bArmed || !solver)
        return {};
    const CLayerImage& layer = g_pasteLayer.m_layerImage;
    CRepaintArea area(width(), height());
    const CBlendRegion& region = solver->Region();
    area.AddPolyline(region.Outline().data(), int(region.Outline().size()), std::int64_t(layer.m_x) - region.Origin().x,
                     std::int64_t(layer.m_y) - region.Origin().y);
    if (g_pasteLayer.m_bPreview && !layer.m_bEmpty) {
        const std::int64_t left = std::int64_t(layer.m_x) - layer.m_image.GetWidth() / 2;
        const std::int64_t top = std::int64_t(layer.m_y) - layer.m_image.GetHeight() / 2;
        area.AddRect(left, top, left + layer.m_image.GetWidth(), top + layer.m_image.GetHeight());
    }
    return area.Region();
}

bool CVarneloView::IsInClientArea(POINT point) const
{
    return rect().contains(point.x, point.y);
}
