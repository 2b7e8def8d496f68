/*
 * Derives the heading texts and running note numbers from a book's chapters.
 */
#include "platform/manuscript/manuscript.h"

namespace qlry {

QString Manuscript::chapterTitle(qsizetype index) const
{
    const QString title = index >= 0 && index < chapters.size() ? chapters.at(index).title.simplified() : QString();
    return title.isEmpty() ? QString::number(index + 1) : title;
}

int Manuscript::firstNoteNumber(qsizetype chapterIndex) const
{
    // With 3 and 2 notes in the two chapters before it, the third chapter starts at 6.
    int number = 1;
    for (qsizetype i = 0; i < chapterIndex && i < chapters.size(); ++i)
        number += int(chapters.at(i).notes.size());
    return number;
}

} // namespace qlry
