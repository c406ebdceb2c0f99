#pragma once
// The application's document types and every open document: File New,
// opening by path (once per file), and the questions before the program ends.

#include <QString>

#include <memory>
#include <vector>

class CDocument;
class CMultiDocTemplate;

class CDocManager {
public:
    CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;
    ~CDocManager();

    void AddDocTemplate(CMultiDocTemplate* pTemplate);  // takes ownership
    void OnFileNew();
    // Quotes around the path are dropped, the path made absolute and links
    // followed; a file already open has its window activated instead.
    CDocument* OpenDocumentFile(const QString& path);
    bool SaveAllModified();
    void CloseAllDocuments();
    std::vector<CDocument*> GetDocuments() const;

    // The path documents are stored and compared under.
    static QString CanonicalPath(const QString& path);

private:
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
};
