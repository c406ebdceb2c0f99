/*
 * Owns the document templates and answers for all their documents together. GetDocuments joins
 * each template's list in the order the templates were added. File New and opening an unopened
 * file use the first template only, and neither opens anything when no template was added.
 */
#include "CDocManager.h"

#include "CDocument.h"
#include "CMDIChildWnd.h"
#include "CMultiDocTemplate.h"
#include "CView.h"

#include <QFileInfo>

CDocManager::CDocManager() = default;
CDocManager::~CDocManager() = default;

void CDocManager::AddDocTemplate(CMultiDocTemplate* pTemplate)
{
    m_templates.emplace_back(pTemplate);
}

void CDocManager::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(QString());
}

QString CDocManager::CanonicalPath(const QString& path)
{
    QString bare = path.trimmed();
    // Only a matching pair of quotes is stripped; a lone quote stays part of the name.
    if (bare.size() >= 2 && bare.startsWith('"') && bare.endsWith('"'))
        bare = bare.mid(1, bare.size() - 2);
    const QFileInfo info(bare);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that doesn't exist, so a new path still gets an
    // absolute form.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

CDocument* CDocManager::OpenDocumentFile(const QString& path)
{
    if (m_templates.empty())
        return nullptr;
    const QString canonical = CanonicalPath(path);
    for (CDocument* document : GetDocuments()) {
        // Documents without a path never match.
        if (!document->GetPathName().isEmpty() && CanonicalPath(document->GetPathName()) == canonical) {
            if (!document->GetViews().empty())
                if (CMDIChildWnd* frame = document->GetViews().front()->GetParentFrame())
                    frame->ActivateFrame();
            return document;
        }
    }
    return m_templates.front()->OpenDocumentFile(canonical);
}

bool CDocManager::SaveAllModified()
{
    for (CDocument* document : GetDocuments()) {
        // Stops at the first refusal, leaving the later documents unasked.
        if (!document->SaveModified())
            return false;
    }
    return true;
}

void CDocManager::CloseAllDocuments()
{
    // Iterates a copy, since each OnCloseDocument deletes its document, whose destructor removes
    // it from its template's list.
    for (CDocument* document : GetDocuments())
        document->OnCloseDocument();
}

std::vector<CDocument*> CDocManager::GetDocuments() const
{
    std::vector<CDocument*> documents;
    for (const auto& docTemplate : m_templates)
        documents.insert(documents.end(), docTemplate->GetDocuments().begin(),
                         docTemplate->GetDocuments().end());
    return documents;
}
