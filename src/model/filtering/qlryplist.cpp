/*
 * Keeps a dictionary in memory in step with a property-list file. Setting the path loads the file,
 * the setters change only the memory, and sync writes it all back. Changing the path and
 * destroying the object also save, through implicitSync, which logs failures instead of returning
 * them.
 */
#include "model/filtering/qlryplist.h"

#include "model/filtering/propertylistcoding.h"
#include "platform/log.h"

#include <QFileInfo>

using qlry::Dictionary;
using qlry::Value;

QLRYplist::QLRYplist() = default;

QLRYplist::QLRYplist(const QString &path)
{
    setRepresentedFile(path);
}

QLRYplist::~QLRYplist()
{
    implicitSync();
}

bool QLRYplist::isReadOnly() const
{
    // Paths beginning with a colon are Qt resources, which cannot be written.
    return m_readOnly || m_representedFile.startsWith(u':');
}

void QLRYplist::setRepresentedFile(const QString &path)
{
    // Has to run before the path changes, or the old file's values would be written to the new
    // path.
    implicitSync();
    m_representedFile = path;
    m_loadError.reset();
    // With an empty path nothing is loaded and the values in memory stay.
    if (!path.isEmpty())
        load();
}

void QLRYplist::load()
{
    // Starts empty so that a missing or unreadable file does not leave the previous file's values
    // behind. A missing file is not an error.
    m_dictionary = Dictionary::make();
    if (!QFileInfo::exists(m_representedFile))
        return;
    const qlry::Result<Value> contents = PropertyListCoding::readFile(m_representedFile);
    if (!contents) {
        m_loadError = contents.error();
    } else if (!contents->isDictionary()) {
        m_loadError = qlry::Error{PropertyListCoding::ErrorDomain, PropertyListCoding::NotAPropertyList,
                                  QStringLiteral("The file “%1” does not hold a dictionary.").arg(m_representedFile)};
    } else {
        m_dictionary = contents->toDictionary();
    }
    if (m_loadError)
        qlry::systemLog(m_loadError->description);
}

Value QLRYplist::valueForKey(const QString &key) const
{
    return m_dictionary ? m_dictionary->objectForKey(key) : Value();
}

void QLRYplist::setValueForKey(const Value &value, const QString &key)
{
    if (!m_dictionary)
        m_dictionary = Dictionary::make();
    m_dictionary->setObjectForKey(value, key);
}

// Fills in defaults: a key that is already present keeps its value.
void QLRYplist::setInitialValues(const QMap<QString, Value> &values)
{
    if (!m_dictionary) {
        m_dictionary = Dictionary::make(values);
        return;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!m_dictionary->contains(it.key()))
            m_dictionary->setObjectForKey(it.value(), it.key());
    }
}

// Unlike implicitSync, an explicit call also replaces a file that failed to load, even with an
// empty dictionary. Success clears the load error, since the file now holds these values.
qlry::Result<void> QLRYplist::sync()
{
    if (m_representedFile.isEmpty())
        return qlry::Result<void>::failure(PropertyListCoding::ErrorDomain, PropertyListCoding::WriteFailed,
                                           QStringLiteral("No file is represented."));
    if (isReadOnly())
        return qlry::Result<void>::failure(PropertyListCoding::ErrorDomain, PropertyListCoding::WriteFailed,
                                           QStringLiteral("The file “%1” is read-only.").arg(m_representedFile));
    qlry::Result<void> written
            = PropertyListCoding::writeFile(Value(m_dictionary ? m_dictionary : Dictionary::make()), m_representedFile);
    if (written)
        m_loadError.reset();
    return written;
}

void QLRYplist::implicitSync()
{
    // Having no file or a read-only one is normal here, so it returns quietly where sync would
    // report a failure.
    if (m_representedFile.isEmpty() || isReadOnly())
        return;
    // Keep an unreadable file for the user to recover until there is something to replace it.
    if (m_loadError && (!m_dictionary || m_dictionary->isEmpty()))
        return;
    const qlry::Result<void> written = sync();
    if (!written)
        qlry::systemLog(written.errorString());
}
