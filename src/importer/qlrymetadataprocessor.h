#pragma once

#include "platform/dictionary.h"
#include "platform/error.h"
#include "platform/list.h"
#include "platform/object.h"

#include <QString>

#include <optional>
#include <vector>

// Reads one project file with the model's classes and builds the attributes the importer
// hands to the metadata service: names, notes and tags of the items of each kind, and the
// chapters' texts. Lives for one file; shares nothing with other processors.
class QLRYmetadataProcessor : public qlry::Object
{
    QLRY_OBJECT(QLRYmetadataProcessor)
public:
    QLRYmetadataProcessor();
    ~QLRYmetadataProcessor() override;

    // Reads only the views under "customObjects". A file that cannot be read, or is not a
    // keyed archive with views, gives a processor without views (and so without attributes);
    // readError() says why.
    static std::shared_ptr<QLRYmetadataProcessor> initWithContentsOfFile(const QString &path);
    // The same from bytes already read.
    static std::shared_ptr<QLRYmetadataProcessor> initWithData(const QByteArray &data);

    const std::optional<qlry::Error> &readError() const { return m_readError; }

    // The plain views of a list, in its order, or of a dictionary (the legacy layout), in the
    // dictionary's order (by name). Smart views and entries that are not views are left out;
    // anything else gives no views.
    void setCustomObjects(const qlry::Value &collection);
    qlry::ListRef customObjects() const { return m_customObjects; }

    // Builds and answers the attributes: attribute name → list of strings (the null
    // placeholder for an item without a name). The kinds that have no plain view get no
    // attributes. Several plain views of one kind add up, in view order, each item once (a
    // later view does not hide an earlier one from the index).
    qlry::DictionaryRef attributes();

private:
    void readArchive(const QByteArray &data);
    // Items point at each other (a scene and its chapter); cut those links so that the graph
    // read from the file is freed with the processor.
    void breakReferenceCycles();

    qlry::ListRef m_customObjects;
    qlry::DictionaryRef m_attributesDictionary;
    // Every object the file gave, also those the views do not reach, for breaking cycles.
    std::vector<qlry::ObjectRef> m_decoded;
    std::optional<qlry::Error> m_readError;
};
