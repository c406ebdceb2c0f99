#pragma once
// An open image: the image shown and edited, and the one level of undo
// that a placement fills and Undo empties.

#include "CDocument.h"
#include "CImageBuffer.h"

class CVarneloDoc : public CDocument {
public:
    CVarneloDoc();
    ~CVarneloDoc() override;

    static CDocument* CreateObject();

    const CMessageMap* GetMessageMap() const override;
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;

    // Writes the image as type; no message, and path, title and modified flag stay.
    bool SaveImage(const QString& path, DWORD type);

    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnUpdateFileSave(CCmdUI* pCmdUI);

    CImageBuffer m_current;
    CImageBuffer m_backup;
};
