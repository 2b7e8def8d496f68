/*
 * Builds what the export needs from a project; the one-argument form gathers the document's
 * chapters and leaves the rest to the form that takes a list.
 */
#include "document/qlrymanuscriptsource.h"

#include "document/qlryprojectdocument.h"

#include "model/items/qlrychapter.h"

ManuscriptExport::Source QLRYmanuscriptSource(QLRYprojectDocument &document)
{
    QList<std::shared_ptr<QLRYchapter>> chapters;
    // A missing list gives a source without chapters, and entries of another class are skipped.
    if (const qlry::ListRef list = document.chapters())
        for (const qlry::Value &item : *list)
            if (auto chapter = item.as<QLRYchapter>())
                chapters.append(chapter);
    return QLRYmanuscriptSource(document, chapters);
}

ManuscriptExport::Source QLRYmanuscriptSource(QLRYprojectDocument &document,
                                              const QList<std::shared_ptr<QLRYchapter>> &chapters)
{
    return ManuscriptExport::Source{document.displayName(), ManuscriptExport::authorName(), chapters};
}
