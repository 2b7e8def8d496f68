#pragma once

// The chapter the text benchmarks work on: paragraphs of a fixed number of words, each with an
// emphasised word, so that the text has many attribute runs.
#include "platform/richtext/attributedstring.h"

#include <QStringList>

namespace benchmarkchapter {

// Every run also carries the given attributes (a paragraph style, say).
inline qlry::AttributedString chapter(int words, int wordsPerParagraph = 100, const qlry::Attributes &common = {})
{
    using namespace qlry;
    static const QStringList vocabulary
            = QStringLiteral("the quiet river ran, under bridges and towers; she didn't look back.").split(u' ');
    Attributes body = common;
    body.insert(TextAttribute::Font, Value(Font{QStringLiteral("Georgia"), 12}));
    Attributes emphasis = common;
    emphasis.insert(TextAttribute::Font, Value(Font{QStringLiteral("Georgia-Italic"), 12}));
    AttributedString text;
    QString paragraph;
    for (int i = 0; i < words; ++i) {
        paragraph += vocabulary[i % vocabulary.size()];
        paragraph += (i % wordsPerParagraph == wordsPerParagraph - 1 || i == words - 1) ? u'\n' : u' ';
        if (paragraph.endsWith(u'\n')) {
            text.append(paragraph.left(20), body);
            text.append(paragraph.mid(20, 6), emphasis);
            text.append(paragraph.mid(26), body);
            paragraph.clear();
        }
    }
    return text;
}

} // namespace benchmarkchapter
