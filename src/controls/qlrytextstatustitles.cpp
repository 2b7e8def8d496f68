/*
 * Builds the texts of the status buttons from plain numbers and, for words, from the counting text
 * storage. Each title ends with a figure in brackets while something is selected.
 */
#include "controls/qlrytextstatustitles.h"

#include "model/text/zwwordcountingtextstorage.h"

#include "platform/localization.h"

namespace QLRYtextStatusTitles {

namespace {

QString localized(const char *key)
{
    const QString k = QString::fromLatin1(key);
    return qlry::localizedString(k, k);
}

// The length decides whether the brackets appear and the figure only fills them, so a selection
// without a single word still shows " (0)".
QString selectionSuffix(int selectionLength, qint64 figure)
{
    return selectionLength > 0 ? QStringLiteral(" (%1)").arg(figure) : QString();
}

} // namespace

QString charactersTitle(int length, int selectionLength)
{
    return QStringLiteral("%1 %2").arg(length).arg(localized("Characters"))
            + selectionSuffix(selectionLength, selectionLength);
}

QString wordsTitle(const ZWWordCountingTextStorage *text, int selectionLocation, int selectionLength)
{
    if (!text)
        return QStringLiteral("---");
    const quint32 selected
            = selectionLength > 0 ? text->wordCountForRange(qlry::TextRange{selectionLocation, selectionLength}) : 0;
    return QStringLiteral("%1 %2").arg(text->wordCount()).arg(localized("Words"))
            + selectionSuffix(selectionLength, selected);
}

QString pagesTitle(int length, int selectionLocation, int selectionLength)
{
    // An unknown location counts as the start, which gives page 1.
    const bool atStart = selectionLocation <= 0 || selectionLocation == qlry::TextRange::NotFound;
    // Location 1499 is still on page 1, and 1500 begins page 2.
    const int current = atStart ? 1 : selectionLocation / CharactersPerPage + 1;
    const int pages = std::max(length, 0) / CharactersPerPage + 1;
    // The selection's pages follow from its length alone, wherever it starts: 1600 characters give
    // " (2)".
    return QStringLiteral("%1 %2 %3 %4").arg(localized("Page")).arg(current).arg(localized("of")).arg(pages)
            + selectionSuffix(selectionLength, selectionLength / CharactersPerPage + 1);
}

} // namespace QLRYtextStatusTitles
