/*
 * Creates documents of one type together with their child frame and view, keeps the open ones in a
 * list and numbers the untitled ones. OpenDocumentFile makes the document, then the frame, then
 * loads or initialises the document, and shows the frame only after that succeeds.
 */
#include "CMultiDocTemplate.h"

#include "AfxRes.h"
#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CMDIFrameWnd.h"
#include "CResources.h"
#include "CView.h"
#include "CWaitCursor.h"
#include "CWinApp.h"

#include <QStringList>

#include <algorithm>

CMultiDocTemplate::CMultiDocTemplate(UINT idResource, DocumentFactory createDocument,
                                     FrameFactory createFrame, ViewFactory createView)
    : m_nIDResource(idResource)
    , m_createDocument(createDocument)
    , m_createFrame(createFrame)
    , m_createView(createView)
{
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    while (!m_documents.empty())
        delete m_documents.back();  // the destructor removes it from the list
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const QString& path)
{
    CDocument* document = m_createDocument();
    if (!document)
        return nullptr;
    document->m_pDocTemplate = this;
    // The document is listed before the frame is made, so any failure path below finds it in the
    // list.
    m_documents.push_back(document);

    CMDIChildWnd* frame = CreateNewFrame(document);
    if (!frame) {
        // Deleting the document also takes it out of m_documents.
        delete document;
        return nullptr;
    }

    bool opened;
    if (path.isEmpty()) {
        document->SetTitle(NextUntitledTitle());
        opened = document->OnNewDocument();
        // The counter moves only on success, so a failed new document does not skip a number.
        if (opened)
            ++m_nUntitledCount;
    } else {
        CWaitCursor wait;
        opened = document->OnOpenDocument(path);
        if (opened)
            document->SetPathName(path);
    }
    if (!opened) {
        // The frame made above is closed along with the document here, so no window is left
        // behind.
        document->OnCloseDocument();
        return nullptr;
    }
    frame->InitialUpdateFrame();
    return document;
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDocument)
{
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), pDocument),
                      m_documents.end());
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* pDocument)
{
    CMDIFrameWnd* mainFrame = AfxGetMainWnd();
    if (!mainFrame)
        return nullptr;
    CMDIChildWnd* frame = m_createFrame();
    if (!frame)
        return nullptr;
    CView* view = m_createView();
    // The frame is not yet in the MDI area, so deleting it is enough.
    if (!view) {
        delete frame;
        return nullptr;
    }
    pDocument->AddView(view);
    frame->SetView(view);
    mainFrame->AddChildFrame(frame, CResources::Icon(m_nIDResource));
    return frame;
}

QString CMultiDocTemplate::NextUntitledTitle() const
{
    // Field 2 of the template string is the document name.
    const QStringList fields = CResources::String(m_nIDResource).split('\n');
    // With the template string "Image\nImage" and a count of 0, the title is "Image1". Without a
    // second field, it is "Untitled1".
    const QString name = fields.size() > 1 && !fields[1].isEmpty() ? fields[1] : CResources::String(AFX_IDS_UNTITLED);
    return name + QString::number(m_nUntitledCount + 1);
}
