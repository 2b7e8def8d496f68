/*
 * Makes documents from registered types, keeps the open ones in a list and stores the recent paths
 * in the user defaults. Opening goes from path to type by extension, then through the type's
 * factory, the lock and the read, and only then into the list, so a failure leaves the list as it
 * was. Types must be registered before documents can be made here. The list owns its documents
 * through shared pointers, while the current document is held weakly. A document leaves through
 * closeDocument, or through a queued removal after it reports its own close.
 */
#include "document/documentcontroller.h"

#include "model/items/currentdocument.h"

#include "platform/list.h"
#include "platform/userdefaults.h"

#include <QFileInfo>

namespace qlry {

// Names the stored list in the user defaults, so changing the text would leave lists saved by
// earlier runs unread.
const QString DocumentController::recentDocumentsKey = QStringLiteral("QLRYrecentDocuments");

namespace {
std::shared_ptr<DocumentController> &sharedController()
{
    static std::shared_ptr<DocumentController> controller;
    return controller;
}

// Links are resolved, so a link and its target compare equal. canonicalFilePath is empty for a
// file that does not exist; the absolute path then stands in, so an open document whose file has
// vanished can still be found.
QString normalisedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
} // namespace

DocumentController::DocumentController() = default;

DocumentController::~DocumentController() = default;

DocumentController &DocumentController::shared()
{
    auto &controller = sharedController();
    // The reference reaches the static pointer itself, so the controller made here is kept for
    // later calls. After setShared(nullptr) the next call makes a fresh one.
    if (!controller)
        controller = std::make_shared<DocumentController>();
    return *controller;
}

void DocumentController::setShared(std::shared_ptr<DocumentController> controller)
{
    sharedController() = std::move(controller);
}

void DocumentController::registerDocumentType(DocumentType type)
{
    // A type with a known name replaces the old one in place and keeps its position, which decides
    // the default type and which type wins a shared extension.
    for (DocumentType &existing : m_types) {
        if (existing.name == type.name) {
            existing = std::move(type);
            return;
        }
    }
    m_types.append(std::move(type));
}

// The pointer leads into m_types, so it must not be kept across a registration, which may move the
// elements.
const DocumentType *DocumentController::documentType(const QString &name) const
{
    for (const DocumentType &type : m_types)
        if (type.name == name)
            return &type;
    return nullptr;
}

QStringList DocumentController::documentTypeNames() const
{
    QStringList names;
    for (const DocumentType &type : m_types)
        names.append(type.name);
    return names;
}

// The first type that can be written wins: with a read-only type registered first and a written
// one second, the second is the answer. Only when none can be written does the first one count.
QString DocumentController::defaultType() const
{
    for (const DocumentType &type : m_types)
        if (type.canWrite)
            return type.name;
    return m_types.isEmpty() ? QString() : m_types.first().name;
}

QString DocumentController::typeFromFileExtension(const QString &ext) const
{
    for (const DocumentType &type : m_types)
        for (const QString &e : type.extensions)
            if (e.compare(ext, Qt::CaseInsensitive) == 0)
                return type.name;
    return QString();
}

QString DocumentController::typeForFile(const QString &path) const
{
    const QFileInfo info(path);
    const QString type = typeFromFileExtension(info.suffix());
    if (type.isEmpty())
        return type;
    // A package type names folders only, the other types files only.
    const DocumentType *t = documentType(type);
    // A folder whose extension belongs to a type with isPackage false gives false != true, so no
    // type. A path that does not exist is judged by its extension alone.
    if (info.exists() && t->isPackage != info.isDir())
        return QString();
    return type;
}

QString DocumentController::nextUntitledName()
{
    // The count only goes up, so names run “Untitled”, “Untitled 2”, “Untitled 3” and are not
    // reused after a close.
    ++m_untitledCount;
    return m_untitledCount == 1 ? QStringLiteral("Untitled") : QStringLiteral("Untitled %1").arg(m_untitledCount);
}

Result<std::shared_ptr<Document>> DocumentController::makeUntitledDocumentOfType(const QString &typeName)
{
    const DocumentType *type = documentType(typeName);
    if (!type || !type->factory)
        return Error{Document::errorDomain, 20, QStringLiteral("Documents of the type “%1” cannot be made.").arg(typeName)};
    std::shared_ptr<Document> document = type->factory();
    if (!document)
        return Error{Document::errorDomain, 20, QStringLiteral("Documents of the type “%1” cannot be made.").arg(typeName)};
    // A document made from a type that cannot be written takes the default type instead. The name
    // is drawn last, so a failed factory uses up no number.
    document->setFileType(type->canWrite ? typeName : defaultType());
    document->setUntitledDisplayName(nextUntitledName());
    return document;
}

Result<std::shared_ptr<Document>> DocumentController::makeDocumentWithContentsOfFileOfType(const QString &path,
                                                                                          const QString &typeName,
                                                                                          bool readOnly)
{
    const DocumentType *type = documentType(typeName);
    if (!type || !type->factory)
        return Error{Document::errorDomain, 21,
                     QStringLiteral("“%1” is not a kind of document this application opens.").arg(QFileInfo(path).fileName())};
    std::shared_ptr<Document> document = type->factory();
    if (!document)
        return Error{Document::errorDomain, 20, QStringLiteral("Documents of the type “%1” cannot be made.").arg(typeName)};
    if (readOnly) {
        document->setReadOnly(true);
    } else if (type->canWrite) {
        // The lock comes before the read, so a file held elsewhere is refused before its contents
        // are loaded. Read-only opens and types that are not written skip it.
        if (Result<void> locked = document->lockFile(path); !locked) {
            document->close();
            return locked.error();
        }
    }
    Result<void> read = document->readFromFileOfType(path, typeName);
    if (!read) {
        document->close();
        return read.error();
    }
    // Type and path are set only after a successful read. Clearing the change count comes last, so
    // whatever the loading counted does not leave the document edited.
    document->setFileType(typeName);
    document->setFilePath(path);
    document->updateChangeCount(DocumentChange::Cleared);
    return document;
}

Result<std::shared_ptr<Document>> DocumentController::openUntitledDocumentOfType(const QString &type, bool display)
{
    Result<std::shared_ptr<Document>> made = makeUntitledDocumentOfType(type);
    if (!made)
        return made;
    addDocument(*made);
    (*made)->makeWindowControllers();
    // The window controllers are made either way; display decides only whether they are shown.
    if (display)
        (*made)->showWindows();
    return made;
}

Result<std::shared_ptr<Document>> DocumentController::openDocumentWithContentsOfFile(const QString &path, bool display,
                                                                                   bool readOnly)
{
    // This search is what keeps one file to one document within the application: FileLock::acquire
    // replaces a lock held by its own process, so the lock file would not stop a second one.
    if (std::shared_ptr<Document> open = documentForFile(path)) {
        if (display)
            open->showWindows();
        return open;
    }
    // A symbolic link that leads nowhere (or in a loop) is opened, so that the reader tells why.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return Error{Document::errorDomain, 1, QStringLiteral("The file “%1” does not exist.").arg(path)};
    const QString type = typeForFile(path);
    if (type.isEmpty())
        return Error{Document::errorDomain, 21,
                     QStringLiteral("“%1” is not a kind of document this application opens.").arg(QFileInfo(path).fileName())};
    Result<std::shared_ptr<Document>> made = makeDocumentWithContentsOfFileOfType(path, type, readOnly);
    if (!made)
        return made;
    addDocument(*made);
    noteNewRecentDocument(made->get());
    (*made)->makeWindowControllers();
    if (display)
        (*made)->showWindows();
    return made;
}

void DocumentController::addDocument(const std::shared_ptr<Document> &document)
{
    // Adding a document twice would also connect its signals twice.
    if (!document || m_documents.contains(document))
        return;
    m_documents.append(document);
    connect(document.get(), &Document::didSave, this, [this, doc = document.get()] { noteNewRecentDocument(doc); });
    // A document closed by its window leaves the controller once the close has finished.
    connect(document.get(), &Document::didClose, this,
            [this, weak = std::weak_ptr<Document>(document)] {
                // Removing at once could drop the last reference while the document is still
                // emitting didClose. The weak pointer lets it go earlier, and then the queued call
                // does nothing.
                QMetaObject::invokeMethod(
                    this, [this, weak] {
                        if (std::shared_ptr<Document> d = weak.lock())
                            removeDocument(d.get());
                    },
                    Qt::QueuedConnection);
            });
    emit documentsChanged();
}

void DocumentController::removeDocument(Document *document)
{
    for (int i = 0; i < m_documents.size(); ++i) {
        if (m_documents.at(i).get() == document) {
            // The local pointer keeps the document alive to the end, so m_current can still be
            // compared and setCurrentDocument sees a real change and emits its signal.
            std::shared_ptr<Document> kept = m_documents.takeAt(i);
            disconnect(kept.get(), nullptr, this, nullptr);
            if (m_current.lock() == kept)
                setCurrentDocument(nullptr);
            emit documentsChanged();
            return;
        }
    }
}

std::shared_ptr<Document> DocumentController::documentForFile(const QString &path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString wanted = normalisedPath(path);
    for (const auto &document : m_documents)
        if (!document->isUntitled() && normalisedPath(document->filePath()) == wanted)
            return document;
    return nullptr;
}

void DocumentController::closeDocument(Document *document)
{
    if (!document)
        return;
    // Keeps the document alive until it is closed and removed.
    std::shared_ptr<Document> kept = std::static_pointer_cast<Document>(document->self());
    document->close();
    // A removal queued by didClose may still run later; it finds no entry and changes nothing.
    removeDocument(document);
}

void DocumentController::closeAllDocuments()
{
    // Works on a copy, because each close takes an entry out of m_documents.
    const auto documents = m_documents;
    for (const auto &document : documents)
        closeDocument(document.get());
}

void DocumentController::setCurrentDocument(const std::shared_ptr<Document> &document)
{
    const bool changed = m_current.lock() != document;
    m_current = document;
    // A null document, or one that does not implement QLRYdocumentServices, gives a null pointer
    // here, which clears the model's current document. It is set before the signal, so listeners
    // find both in step.
    QLRYcurrentDocument::set(dynamic_cast<QLRYdocumentServices *>(document.get()));
    if (changed)
        emit currentDocumentChanged();
}

QStringList DocumentController::recentDocumentPaths() const
{
    QStringList paths;
    const Value stored = UserDefaults::standard().objectForKey(recentDocumentsKey);
    // A stored value that gives no list leaves the result empty, and entries that are not filled
    // strings are skipped.
    if (ListRef list = stored.toList())
        for (const Value &entry : *list)
            if (entry.isString() && !entry.toString().isEmpty())
                paths.append(entry.toString());
    return paths;
}

void DocumentController::noteNewRecentDocumentPath(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = recentDocumentPaths();
    // Removing before prepending moves a known path to the front without a duplicate. With a limit
    // of 10 and 10 stored, a new path makes 11 and the oldest goes; a known one stays at 10.
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > m_maximumRecent)
        paths.removeLast();
    ValueList values;
    for (const QString &p : paths)
        values.append(p);
    UserDefaults::standard().setObjectForKey(List::make(values), recentDocumentsKey);
    emit recentDocumentsChanged();
}

void DocumentController::noteNewRecentDocument(Document *document)
{
    if (!document || document->isUntitled())
        return;
    noteNewRecentDocumentPath(document->filePath());
}

void DocumentController::clearRecentDocuments()
{
    UserDefaults::standard().removeObjectForKey(recentDocumentsKey);
    emit recentDocumentsChanged();
}

} // namespace qlry
