#pragma once

#include "platform/richtext/attributes.h"
#include "platform/richtext/textrange.h"

#include <QString>
#include <QVector>

#include <functional>

namespace qlry {

// Characters with attribute runs, held by value. Used for what is read, written, pasted and
// exported; the live, editable text of a chapter is a TextStorage.
class AttributedString
{
public:
    struct Run
    {
        int length = 0;
        Attributes attributes;
        bool operator==(const Run &o) const { return length == o.length && attributesEqual(attributes, o.attributes); }
    };

    AttributedString() = default;
    explicit AttributedString(const QString &text, const Attributes &attributes = {});
    // The text with its runs, in one pass: empty runs are dropped and equal neighbours joined;
    // runs past the end are cut off and characters past the last run have no attributes.
    AttributedString(const QString &text, QVector<Run> runs);

    const QString &string() const { return m_text; }
    int length() const { return int(m_text.size()); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The attributes at an index and the run over which they hold (index < length()).
    Attributes attributesAtIndex(int index, TextRange *effectiveRange = nullptr) const;
    Value attributeAtIndex(const QString &name, int index, TextRange *effectiveRange = nullptr) const;

    // New text takes the attributes of the first replaced character; an insertion those of the
    // character before it (after it, at the start).
    void replaceCharacters(TextRange range, const QString &text);
    void replaceCharacters(TextRange range, const AttributedString &text);
    void setAttributes(const Attributes &attributes, TextRange range);
    void addAttribute(const QString &name, const Value &value, TextRange range);
    void addAttributes(const Attributes &attributes, TextRange range);
    void removeAttribute(const QString &name, TextRange range);
    void append(const AttributedString &other);
    void append(const QString &text, const Attributes &attributes); // one run, merged when equal
    AttributedString substring(TextRange range) const;

    // Maximal runs of equal attributes over a range (the whole text when omitted).
    void enumerateRuns(const std::function<void(TextRange, const Attributes &)> &f) const;
    void enumerateRuns(TextRange range, const std::function<void(TextRange, const Attributes &)> &f) const;
    const QVector<Run> &runs() const { return m_runs; }
    // The position of the run holding an index; -1 past the end.
    int runIndexAtIndex(int index, int *runStart = nullptr) const;

    bool operator==(const AttributedString &other) const;
    bool operator!=(const AttributedString &other) const { return !(*this == other); }

private:
    void normalize();

    void invalidateStarts() { m_starts.clear(); }

    QString m_text;
    QVector<Run> m_runs; // lengths sum to m_text.size(); adjacent runs differ
    mutable QVector<int> m_starts; // start of each run, built on first lookup
};

} // namespace qlry
