#pragma once
// A document: its title, path and modified flag, the views that show it,
// opening and saving by path, and the questions asked before it closes.
// The Save, Save As and Close commands are handled here.

#include "CCmdTarget.h"

#include <QString>

#include <vector>

class CMultiDocTemplate;
class CView;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    const CMessageMap* GetMessageMap() const override;

    virtual bool OnNewDocument();
    // Checks that the file can be read, reporting why not; clears the modified flag.
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    // Destroys the document's windows and the document itself.
    virtual void OnCloseDocument();
    // Asks "Save changes to ...?" when modified; false when the user keeps it open.
    virtual bool SaveModified();
    virtual void DeleteContents();

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    // Also makes the file's name the title.
    virtual void SetPathName(const QString& path);

    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const std::vector<CView*>& GetViews() const { return m_views; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // Tells every view but the sender that the document changed (CView::OnUpdate).
    void UpdateAllViews(CView* pSender);

    // Writes to path, or to a name asked in the "Save As" dialog when path is
    // empty; with replace the chosen name becomes the document's path.
    bool DoSave(const QString& path, bool replace = true);
    // Save: the document's own file when it exists and is writable, else asks for a name.
    bool DoFileSave();

    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

private:
    friend class CMultiDocTemplate;

    void UpdateFrameTitles();

    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    CMultiDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;  // not owned: each lives in its frame
};
