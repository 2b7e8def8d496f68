#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qlry {

class Document;

// A kind of document the controller can open: its name, file name extensions, whether its
// files are folders, whether it can be written, and how to make an empty document of it.
struct DocumentType
{
    QString name;
    QStringList extensions;
    bool isPackage = false;
    bool canWrite = true;
    std::function<std::shared_ptr<Document>()> factory;
};

} // namespace qlry
