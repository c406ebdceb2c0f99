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
    // A placement has just written into m_current, keeping the image before
    // it in m_backup.
    void NotePlacement();

    void OnEditUndo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnUpdateFileSave(CCmdUI* pCmdUI);

    CImageBuffer m_current;
    CImageBuffer m_backup;

private:
    // Whether m_backup's image differs from the file: the modified state that
    // Undo brings back with it.
    bool m_bBackupModified = false;
};
