#pragma once

#include "platform/dictionary.h"
#include "platform/result.h"

#include <QMap>
#include <QString>

#include <optional>

// A dictionary kept in a property-list file. The file is read when it becomes the represented
// file and written back (atomically, as XML) by sync, by a change of represented file and when
// the object goes away. Resource files (":/…") are only read.
class QLRYplist
{
public:
    // Represents no file.
    QLRYplist();
    explicit QLRYplist(const QString &path);
    virtual ~QLRYplist();
    QLRYplist(const QLRYplist &) = delete;
    QLRYplist &operator=(const QLRYplist &) = delete;

    // Null when no file is represented.
    QString representedFile() const { return m_representedFile; }
    // Writes the dictionary to the previous file first (when there was one), then reads the
    // new file. A missing, unreadable or corrupt file gives an empty dictionary; loadError()
    // tells which.
    void setRepresentedFile(const QString &path);

    qlry::DictionaryRef dictionary() const { return m_dictionary; }
    qlry::Value valueForKey(const QString &key) const;
    void setValueForKey(const qlry::Value &value, const QString &key);

    // Without a dictionary yet it becomes a copy of the values; otherwise the values only fill
    // the keys that are missing.
    void setInitialValues(const QMap<QString, qlry::Value> &values);

    // Writes the dictionary to the represented file as a property list.
    qlry::Result<void> sync();

    // Why the represented file gave an empty dictionary, when it did (a missing file is not
    // an error: it is created by the next sync).
    std::optional<qlry::Error> loadError() const { return m_loadError; }
    bool isReadOnly() const;

protected:
    // For kinds that only read their file.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

private:
    // The sync that comes with a change of file or with going away: it leaves alone a file
    // whose contents could not be read while the dictionary is still empty, and never writes
    // to a read-only file.
    void implicitSync();
    void load();

    QString m_representedFile;
    qlry::DictionaryRef m_dictionary;
    std::optional<qlry::Error> m_loadError;
    bool m_readOnly = false;
};
