#pragma once

#include "document/document.h"
#include "document/documenttype.h"

#include "platform/result.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <memory>

namespace qlry {

// Keeps the open documents: makes them by type (new or from a file), knows which one is
// current, and remembers the recently opened files across runs in the user defaults.
class DocumentController : public QObject
{
    Q_OBJECT
public:
    DocumentController();
    ~DocumentController() override;

    // The application's controller. Until one is installed, a plain controller without types.
    static DocumentController &shared();
    static void setShared(std::shared_ptr<DocumentController> controller);

    // Types, the first registered being the default for new documents.
    void registerDocumentType(DocumentType type);
    const DocumentType *documentType(const QString &name) const;
    QStringList documentTypeNames() const;
    QString defaultType() const;
    // The type whose extensions hold ext (ignoring case), or an empty string.
    QString typeFromFileExtension(const QString &ext) const;
    QString typeForFile(const QString &path) const;

    // Documents not yet held by the controller.
    Result<std::shared_ptr<Document>> makeUntitledDocumentOfType(const QString &type);
    // A document of a type that is written takes the file's lock first; when someone else holds
    // it the open fails (FileLock::HeldElsewhere) unless it is asked for read-only.
    Result<std::shared_ptr<Document>> makeDocumentWithContentsOfFileOfType(const QString &path, const QString &type,
                                                                           bool readOnly = false);

    // Documents added to the controller; with display their windows are made and shown.
    Result<std::shared_ptr<Document>> openUntitledDocumentOfType(const QString &type, bool display);
    // A file already open answers its document. Opening notes the file as recent.
    Result<std::shared_ptr<Document>> openDocumentWithContentsOfFile(const QString &path, bool display,
                                                                     bool readOnly = false);

    void addDocument(const std::shared_ptr<Document> &document);
    void removeDocument(Document *document);
    QVector<std::shared_ptr<Document>> documents() const { return m_documents; }
    std::shared_ptr<Document> documentForFile(const QString &path) const;
    // Closes the document and lets it go.
    void closeDocument(Document *document);
    void closeAllDocuments();

    // The document of the active window. The interface sets it when a window becomes
    // active; it also becomes the model's current document.
    std::shared_ptr<Document> currentDocument() const { return m_current.lock(); }
    void setCurrentDocument(const std::shared_ptr<Document> &document);

    // Recently opened files, most recent first.
    QStringList recentDocumentPaths() const;
    void noteNewRecentDocumentPath(const QString &path);
    virtual void noteNewRecentDocument(Document *document);
    void clearRecentDocuments();
    int maximumRecentDocumentCount() const { return m_maximumRecent; }
    void setMaximumRecentDocumentCount(int count) { m_maximumRecent = count; }

    static const QString recentDocumentsKey;

signals:
    void currentDocumentChanged();
    void documentsChanged();
    void recentDocumentsChanged();

private:
    QString nextUntitledName();

    QVector<DocumentType> m_types;
    QVector<std::shared_ptr<Document>> m_documents;
    std::weak_ptr<Document> m_current;
    int m_untitledCount = 0;
    int m_maximumRecent = 10;
};

} // namespace qlry
