#pragma once

#include "platform/richtext/textrange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// Finds the clichés of a list in a text in one pass, all of them at once: an automaton over
// the whole list (Aho-Corasick), case-insensitive, matching whole words only. Runs of spaces
// count as one space, typographic apostrophes and quotes as straight ones, and no cliché
// reaches across a line break. Every occurrence is found, also where two touch or overlap.
class QLRYclicheMatcher
{
public:
    QLRYclicheMatcher();
    explicit QLRYclicheMatcher(const QStringList &cliches);

    // The list that ships with the application (":/model/cliches.txt"), built once; empty when
    // the list is missing.
    static const QLRYclicheMatcher &shipped();
    static QString shippedListPath();
    // One cliché a line, lines separated by line feeds and trimmed; empty lines are skipped.
    static QStringList parseList(const QByteArray &utf8);

    bool isEmpty() const { return m_patternCount == 0; }
    int patternCount() const { return m_patternCount; }

    // Every occurrence, in the order in which they end.
    std::vector<qlry::TextRange> findAll(QStringView text) const;
    // The occurrences with overlapping ones joined, in order: what is highlighted.
    std::vector<qlry::TextRange> highlightRanges(QStringView text) const;

private:
    struct Pattern
    {
        int length = 0; // in symbols
        bool wordAtStart = false;
        bool wordAtEnd = false;
    };

    int addState();
    void build(const QStringList &cliches);
    QString foldedPattern(const QString &cliche) const;

    int m_symbolCount = 1;             // symbol 0: any character no cliché holds
    std::vector<uint16_t> m_symbolOf;  // folded UTF-16 unit → symbol
    std::vector<int32_t> m_next;       // state × symbol → state, complete
    std::vector<int32_t> m_pattern;    // state → the pattern ending there, or -1
    std::vector<int32_t> m_outputLink; // state → the nearest shorter state where a pattern ends, or 0
    std::vector<Pattern> m_patterns;
    int m_patternCount = 0;
    int m_maxLength = 0;
};
