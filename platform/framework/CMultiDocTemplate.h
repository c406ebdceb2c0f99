#pragma once
// One document type: how to make its document, child frame and view, the
// resource number of its menu, icon and template string, and the documents
// of this type now open.

#include "WinTypes.h"

#include <QString>

#include <vector>

class CDocument;
class CMDIChildWnd;
class CView;

class CMultiDocTemplate {
public:
    using DocumentFactory = CDocument* (*)();
    using FrameFactory = CMDIChildWnd* (*)();
    using ViewFactory = CView* (*)();

    CMultiDocTemplate(UINT idResource, DocumentFactory createDocument,
                      FrameFactory createFrame, ViewFactory createView);
    CMultiDocTemplate(const CMultiDocTemplate&) = delete;
    CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;
    ~CMultiDocTemplate();

    // An empty path makes a new, untitled document ("Image1", "Image2", ...).
    // Null, with no window left behind, when the document cannot be made or opened.
    CDocument* OpenDocumentFile(const QString& path);

    UINT GetResourceId() const { return m_nIDResource; }
    const std::vector<CDocument*>& GetDocuments() const { return m_documents; }
    void RemoveDocument(CDocument* pDocument);

private:
    CMDIChildWnd* CreateNewFrame(CDocument* pDocument);
    QString NextUntitledTitle() const;

    UINT m_nIDResource;
    DocumentFactory m_createDocument;
    FrameFactory m_createFrame;
    ViewFactory m_createView;
    std::vector<CDocument*> m_documents;  // owned until each closes
    int m_nUntitledCount = 0;
};
