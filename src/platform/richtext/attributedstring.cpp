/*
 * Keeps text together with runs of attributes that cover it from start to end. Run lengths add up
 * to the text length, no run is empty, and neighbouring runs differ in their attributes;
 * normalize() restores the last two after an edit. Attribute changes inside a range go through
 * replaceCharacters(), which splits the runs at the borders and splices in new ones. Lookups by
 * index use a table of run starts that is built on demand and must be invalidated when runs
 * change.
 */
#include "platform/richtext/attributedstring.h"

#include <algorithm>

namespace qlry {

// Walks both containers in step, so equal contents must iterate in the same order. The size check
// keeps j from running past its end.
bool attributesEqual(const Attributes &a, const Attributes &b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.cbegin(), j = b.cbegin(); i != a.cend(); ++i, ++j) {
        if (i.key() != j.key() || !(i.value() == j.value()))
            return false;
    }
    return true;
}

namespace {

// Ranges from callers are clamped to the text rather than trusted.
TextRange clamp(TextRange r, int length)
{
    // A not-found range becomes an empty one at the end, so attribute changes do nothing with it,
    // while replaceCharacters() appends.
    if (r.isNotFound())
        return {length, 0};
    const int s = std::clamp(r.location, 0, length);
    // The sum is taken in 64 bits so that a huge length cannot overflow int. For a text of 10, {8,
    // 5} becomes {8, 2}; a negative length gives an empty range.
    const int e = std::clamp(r.length < 0 ? s : int(std::min<qint64>(qint64(s) + r.length, length)), s, length);
    return {s, e - s};
}

} // namespace

AttributedString::AttributedString(const QString &text, const Attributes &attributes) : m_text(text)
{
    // Empty text gets no run, so its attributes are dropped.
    if (!m_text.isEmpty())
        m_runs.append(Run{int(m_text.size()), attributes});
}

AttributedString::AttributedString(const QString &text, QVector<Run> runs) : m_text(text), m_runs(std::move(runs))
{
    const int n = int(m_text.size());
    int pos = 0;
    for (Run &run : m_runs) {
        // Makes the caller's runs fit the text: for 5 characters, lengths 3 and 4 become 3 and 2.
        // If they fall short, the rest gets a run without attributes below.
        run.length = std::clamp(run.length, 0, n - pos);
        pos += run.length;
    }
    if (pos < n)
        m_runs.append(Run{n - pos, {}});
    normalize();
}

// Answers -1 outside the text, and index == length() counts as outside. Though const, it may fill
// the table of starts.
int AttributedString::runIndexAtIndex(int index, int *runStart) const
{
    if (index < 0 || index >= length())
        return -1;
    // Comparing sizes cannot notice run lengths that changed while their number stayed the same;
    // that is why edits call invalidateStarts().
    if (m_starts.size() != m_runs.size()) {
        m_starts.resize(m_runs.size());
        int pos = 0;
        for (int i = 0; i < m_runs.size(); ++i) {
            m_starts[i] = pos;
            pos += m_runs[i].length;
        }
    }
    // Finds the last run starting at or before index. With starts 0, 3, 7 and index 3, upper_bound
    // points at the 7, position 2, so the answer is run 1.
    const int i = int(std::upper_bound(m_starts.cbegin(), m_starts.cend(), index) - m_starts.cbegin()) - 1;
    if (runStart)
        *runStart = m_starts[i];
    return i;
}

Attributes AttributedString::attributesAtIndex(int index, TextRange *effectiveRange) const
{
    int start = 0;
    const int i = runIndexAtIndex(index, &start);
    if (i < 0) {
        if (effectiveRange)
            *effectiveRange = {length(), 0};
        return {};
    }
    if (effectiveRange)
        *effectiveRange = {start, m_runs[i].length};
    return m_runs[i].attributes;
}

Value AttributedString::attributeAtIndex(const QString &name, int index, TextRange *effectiveRange) const
{
    // The effective range of one attribute spans every neighbouring run with the same value.
    int start = 0;
    const int first = runIndexAtIndex(index, &start);
    if (first < 0) {
        if (effectiveRange)
            *effectiveRange = {length(), 0};
        return {};
    }
    // A missing attribute reads as a default Value, so neighbouring runs that both lack the name
    // count as equal and widen the range.
    const Value value = m_runs[first].attributes.value(name);
    if (effectiveRange) {
        int s = start, e = start + m_runs[first].length;
        for (int i = first - 1; i >= 0 && m_runs[i].attributes.value(name) == value; --i)
            s -= m_runs[i].length;
        for (int i = first + 1; i < m_runs.size() && m_runs[i].attributes.value(name) == value; ++i)
            e += m_runs[i].length;
        *effectiveRange = {s, e - s};
    }
    return value;
}

void AttributedString::replaceCharacters(TextRange range, const QString &text)
{
    range = clamp(range, length());
    // Replacing text takes the attributes of the first replaced character; a pure insertion takes
    // those of the character before it. Inserting at 5 looks at 4, at 0 it looks at the first
    // character, and an empty string yields none.
    const Attributes attrs
            = attributesAtIndex(range.length > 0 || range.location == 0 ? range.location : range.location - 1);
    replaceCharacters(range, AttributedString(text, attrs));
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString &text)
{
    range = clamp(range, length());
    // When a string is put into itself, work from a copy; otherwise m_text would be both source
    // and target of the replacement.
    const AttributedString replacement = (&text == this) ? AttributedString(text) : AttributedString();
    const AttributedString &src = (&text == this) ? replacement : text;

    QVector<Run> runs;
    // One more than both counts, because a run that encloses the range leaves a piece on each
    // side.
    runs.reserve(m_runs.size() + src.m_runs.size() + 1);
    // Collects what lies before the range, then the new runs, then what lies after it. With runs
    // of 4 and 6 and the range {2, 5}, the first loop keeps 2 and the second keeps 10 - 7 = 3.
    int pos = 0;
    for (const Run &run : m_runs) {
        const int s = pos, e = pos + run.length;
        if (s < range.location)
            runs.append(Run{std::min(e, range.location) - s, run.attributes});
        pos = e;
    }
    runs += src.m_runs;
    pos = 0;
    for (const Run &run : m_runs) {
        const int s = pos, e = pos + run.length;
        if (e > range.end())
            runs.append(Run{e - std::max(s, range.end()), run.attributes});
        pos = e;
    }
    m_text.replace(range.location, range.length, src.m_text);
    m_runs = std::move(runs);
    // The pieces at the two seams may have equal attributes and are merged here.
    normalize();
}

// Replaces the whole attribute set in the range, dropping names not given; addAttributes() keeps
// those.
void AttributedString::setAttributes(const Attributes &attributes, TextRange range)
{
    range = clamp(range, length());
    if (range.length == 0)
        return;
    replaceCharacters(range, AttributedString(m_text.mid(range.location, range.length), attributes));
}

void AttributedString::addAttribute(const QString &name, const Value &value, TextRange range)
{
    addAttributes(Attributes{{name, value}}, range);
}

void AttributedString::addAttributes(const Attributes &attributes, TextRange range)
{
    range = clamp(range, length());
    if (range.length == 0)
        return;
    // Cutting the part out first splits runs at the borders, so characters outside the range keep
    // their attributes.
    AttributedString part = substring(range);
    for (Run &run : part.m_runs)
        run.attributes.insert(attributes);
    // Runs that differed only in a value now overwritten have become equal.
    part.normalize();
    replaceCharacters(range, part);
}

void AttributedString::removeAttribute(const QString &name, TextRange range)
{
    range = clamp(range, length());
    if (range.length == 0)
        return;
    AttributedString part = substring(range);
    for (Run &run : part.m_runs)
        run.attributes.remove(name);
    part.normalize();
    replaceCharacters(range, part);
}

void AttributedString::append(const AttributedString &other)
{
    // The loop below would otherwise walk m_runs while appending to it.
    if (&other == this) {
        append(AttributedString(other));
        return;
    }
    for (const Run &run : other.m_runs) {
        // Merging at the joint keeps neighbouring runs different without a full normalize().
        if (!m_runs.isEmpty() && attributesEqual(m_runs.last().attributes, run.attributes))
            m_runs.last().length += run.length;
        else
            m_runs.append(run);
    }
    m_text += other.m_text;
    invalidateStarts();
}

void AttributedString::append(const QString &text, const Attributes &attributes)
{
    // Returning early avoids a run of length 0.
    if (text.isEmpty())
        return;
    if (!m_runs.isEmpty() && attributesEqual(m_runs.last().attributes, attributes))
        m_runs.last().length += int(text.size());
    else
        m_runs.append(Run{int(text.size()), attributes});
    m_text += text;
    invalidateStarts();
}

// The result needs no normalize(): pieces of runs that differ from their neighbours still differ,
// and empty pieces are skipped.
AttributedString AttributedString::substring(TextRange range) const
{
    range = clamp(range, length());
    AttributedString out;
    out.m_text = m_text.mid(range.location, range.length);
    int pos = 0;
    for (const Run &run : m_runs) {
        const TextRange piece = TextRange{pos, run.length}.intersected(range);
        if (piece.length > 0)
            out.m_runs.append(Run{piece.length, run.attributes});
        pos += run.length;
        if (pos >= range.end())
            break;
    }
    return out;
}

void AttributedString::enumerateRuns(const std::function<void(TextRange, const Attributes &)> &f) const
{
    enumerateRuns(TextRange{0, length()}, f);
}

// The callback gets positions in the whole string, clipped to range. It must not change this
// string, whose runs are being walked.
void AttributedString::enumerateRuns(TextRange range, const std::function<void(TextRange, const Attributes &)> &f) const
{
    range = clamp(range, length());
    int pos = 0;
    for (const Run &run : m_runs) {
        const TextRange piece = TextRange{pos, run.length}.intersected(range);
        if (piece.length > 0)
            f(piece, run.attributes);
        pos += run.length;
        if (pos >= range.end())
            break;
    }
}

bool AttributedString::operator==(const AttributedString &other) const
{
    // Comparing run by run works because equal formatting is split into the same runs once
    // normalized.
    return m_text == other.m_text && m_runs == other.m_runs;
}

void AttributedString::normalize()
{
    QVector<Run> out;
    out.reserve(m_runs.size());
    for (Run &run : m_runs) {
        // Skipping empty runs before comparing lets their neighbours meet: lengths 2, 0, 3 with
        // attributes A, B, A become one run of 5.
        if (run.length <= 0)
            continue;
        if (!out.isEmpty() && attributesEqual(out.last().attributes, run.attributes))
            out.last().length += run.length;
        else
            out.append(std::move(run));
    }
    m_runs = std::move(out);
    invalidateStarts();
}

} // namespace qlry
