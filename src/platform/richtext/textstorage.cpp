/*
 * Holds attributed text that can be edited and listened to. A text given whole stays an
 * AttributedString until backingDocument has to pour it into a QTextDocument; from then on the
 * document is the source, with the string, length, last paragraph and decoded attributes cached
 * beside it. Edits change the document through rawReplaceCharacters and rawSetAttributes and are
 * then reported to edited. Reports gather between beginEditing and endEditing, after which
 * processEditing fixes attributes and tells the listeners once about the combined change.
 */
#include "platform/richtext/textstorage.h"

#include "platform/richtext/textdocumentsupport.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace qlry {

namespace td = textdocument;

TextStorageListener::~TextStorageListener()
{
    stopListeningAll();
}

void TextStorageListener::stopListeningAll()
{
    // The loop ends because removeListener also takes the storage out of m_storages.
    while (!m_storages.empty())
        m_storages.back()->removeListener(this);
}

const ClassInfo &TextStorage::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<TextStorage>(
            QStringLiteral("TextStorage"), &Object::staticClassInfo(), [](PropertyBuilder<TextStorage> &b) {
                b.readOnly("string", &TextStorage::string);
                b.readOnly("length", &TextStorage::length);
            });
    return info;
}

namespace {

std::unique_ptr<QTextDocument> makeBackingDocument()
{
    auto d = std::make_unique<QTextDocument>();
    // Undo belongs to the application's undo manager; the document's own would only grow.
    d->setUndoRedoEnabled(false);
    return d;
}

} // namespace

// A present but empty string lets string() answer without building a document.
TextStorage::TextStorage() : m_string(QString()) {}

TextStorage::TextStorage(const AttributedString &text)
{
    rawSetUnbuiltText(text);
}

TextStorage::~TextStorage()
{
    // Listeners may detach while hearing of the end; take them one at a time.
    while (!m_listeners.empty()) {
        TextStorageListener *l = m_listeners.front();
        // Detached before it is told, so a listener that stops listening or is deleted during the
        // callback no longer reaches back into this storage. The document still exists here, as
        // members are destroyed after this body.
        removeListener(l);
        l->textStorageWillBeDestroyed(*this);
    }
}

void TextStorage::rawSetUnbuiltText(const AttributedString &text)
{
    // The cached block points into the document and the decoded attributes are keyed by its format
    // indices, so both have to go when the document does. Listeners are not told of this change.
    m_blockCache = QTextBlock();
    m_attributesByFormat.clear();
    m_document.reset();
    m_length = text.length();
    m_string = text.string();
    if (text.isEmpty())
        m_unbuiltText.reset();
    else
        m_unbuiltText = text;
}

QTextDocument &TextStorage::backingDocument() const
{
    if (m_document)
        return *m_document;
    m_document = makeBackingDocument();
    if (m_unbuiltText) {
        const AttributedString text = std::move(*m_unbuiltText);
        m_unbuiltText.reset();
        QTextCursor c(m_document.get());
        c.beginEditBlock();
        int pos = 0;
        for (const AttributedString::Run &run : text.runs()) {
            td::insertText(c, QStringView(text.string()).mid(pos, run.length), td::storedFormat(run.attributes));
            pos += run.length;
        }
        c.endEditBlock();
        // What the document holds is the text from now on.
        const int built = td::length(*m_document);
        // m_length came from the given text. If the document counts differently, its count wins,
        // and the cached string is dropped to be read from the document on demand.
        if (built != m_length) {
            m_length = built;
            m_string.reset();
        }
    }
    return *m_document;
}

QString TextStorage::string() const
{
    if (!m_string)
        m_string = td::text(backingDocument(), TextRange{0, length()});
    return *m_string;
}

int TextStorage::length() const
{
    return m_length;
}

QChar TextStorage::characterAtIndex(int index) const
{
    if (index < 0 || index >= length())
        return {};
    if (m_string)
        return m_string->at(index);
    return td::characterAt(backingDocument(), index);
}

QString TextStorage::substring(TextRange range) const
{
    range = clamp(range);
    if (m_string)
        return m_string->mid(range.location, range.length);
    return td::text(backingDocument(), range);
}

TextRange TextStorage::paragraphRangeForRange(TextRange range) const
{
    range = clamp(range);
    int start = 0;
    const QTextBlock first = blockContaining(range.location, &start);
    // Uses the last character and not the end, so a range that stops just after a break does not
    // take in the next paragraph. In "ab\ncd", {0, 3} gives {0, 3}, and the insertion point {3, 0}
    // gives {3, 2}.
    const int lastIndex = range.length > 0 ? range.end() - 1 : range.location;
    QTextBlock last = first;
    int lastStart = start;
    while (lastStart + last.length() <= lastIndex && last.next().isValid()) {
        lastStart += last.length();
        last = last.next();
    }
    const int end = std::min(lastStart + last.length(), length());
    return {start, end - start};
}

// A range that already fits comes back unchanged, so methods may clamp again what their caller
// clamped. With a length of 10, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
TextRange TextStorage::clamp(TextRange r) const
{
    const int n = length();
    if (r.isNotFound())
        return {n, 0};
    const int s = std::clamp(r.location, 0, n);
    // Added in 64 bits because a location plus a very large length would overflow an int.
    const int e = r.length <= 0 ? s : int(std::min<qint64>(qint64(s) + r.length, n));
    return {s, e - s};
}

// attributeAtIndex and displayAttributedSubstring read through this method, while edits and
// attributedSubstring use the stored attributes directly.
Attributes TextStorage::attributesAtIndex(int index, TextRange *effectiveRange) const
{
    return storedAttributesAtIndex(index, effectiveRange);
}

Attributes TextStorage::attributesOfFormat(int formatIndex, const QTextCharFormat &format) const
{
    // Formats stay in the document's collection under their index, so what they hold is
    // decoded once.
    auto it = m_attributesByFormat.constFind(formatIndex);
    if (it == m_attributesByFormat.cend())
        it = m_attributesByFormat.insert(formatIndex, td::storedAttributes(format));
    return *it;
}

Attributes TextStorage::storedAttributesAtIndex(int index, TextRange *effectiveRange) const
{
    const int n = length();
    if (index < 0 || index >= n) {
        if (effectiveRange)
            *effectiveRange = {n, 0};
        return {};
    }
    // The run is the stretch of one format around the index inside its paragraph, the line
    // break apart: it costs the paragraph, never the text around it.
    int start = 0;
    const QTextBlock b = blockContaining(index, &start);
    const int separator = start + b.length() - 1;
    // An index below length() on a separator means that another block follows, since only the last
    // block's end lies outside the text.
    if (index >= separator) {
        const QTextBlock next = b.next();
        if (effectiveRange)
            *effectiveRange = {separator, 1};
        return attributesOfFormat(next.charFormatIndex(), next.charFormat());
    }
    int runStart = start, runFormat = -1, pos = start;
    bool found = false;
    Attributes attrs;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int fi = f.charFormatIndex();
        // Neighbouring fragments can share a format, so the run goes on until the format changes.
        // In "ab\ncd" with one format, index 1 gives {0, 2}, index 2 gives {2, 1} and index 4
        // gives {3, 2}.
        if (found && fi != runFormat)
            break;
        if (fi != runFormat) {
            runStart = pos;
            runFormat = fi;
        }
        pos += f.length();
        if (!found && index < pos) {
            found = true;
            attrs = attributesOfFormat(fi, f.charFormat());
        }
    }
    if (effectiveRange)
        *effectiveRange = {runStart, pos - runStart};
    return attrs;
}

// Returns whole paragraphs with their original breaks, so the result can begin before the range;
// start receives the index of its first character. In "ab\ncd", {4, 1} gives "cd" with start 3.
QString TextStorage::textOfParagraphs(TextRange range, int *start) const
{
    range = clamp(range);
    const int last = range.length > 0 ? range.end() - 1 : range.location;
    int pos = 0;
    QTextBlock b = blockContaining(range.location, &pos);
    if (start)
        *start = pos;
    QString out;
    for (; b.isValid(); pos += b.length(), b = b.next()) {
        out += b.text();
        const QChar separator = td::separatorAfter(b);
        if (!separator.isNull())
            out += separator;
        if (pos + b.length() > last)
            break;
    }
    return out;
}

// The cached position holds only while the characters stay the same, so code that changes them has
// to reset m_blockCache. Changing attributes moves no blocks and may leave it. start must not be
// null.
QTextBlock TextStorage::blockContaining(int index, int *start) const
{
    // Lookups around one edit tend to land in the same paragraph; finding it again would walk
    // the document's block tree each time.
    if (m_blockCache.isValid() && index >= m_blockCacheStart && index < m_blockCacheStart + m_blockCache.length()) {
        *start = m_blockCacheStart;
        return m_blockCache;
    }
    m_blockCache = backingDocument().findBlock(index);
    m_blockCacheStart = m_blockCache.position();
    *start = m_blockCacheStart;
    return m_blockCache;
}

// Widens the run around the index over neighbours whose value for this one name is identical,
// whatever their other attributes, and so crosses the paragraph breaks where lookup stops. For
// "ab\ncd" in one format and index 4, the lookups give {3, 2}, {2, 1} and {0, 2}, and the result
// is {0, 5}.
template<typename Lookup>
Value TextStorage::longestAttribute(const QString &name, int index, TextRange *effectiveRange,
                                    std::optional<TextRange> rangeLimit, Lookup lookup) const
{
    TextRange run;
    const Value value = lookup(index, &run).value(name);
    if (!effectiveRange)
        return value;
    if (run.length == 0) {
        *effectiveRange = run;
        return value;
    }
    const TextRange limit = rangeLimit ? clamp(*rangeLimit) : TextRange{0, length()};
    int start = run.location, end = run.end();
    while (start > limit.location) {
        TextRange r;
        if (!lookup(start - 1, &r).value(name).isIdenticalTo(value))
            break;
        start = r.location;
    }
    while (end < limit.end()) {
        TextRange r;
        const Value v = lookup(end, &r).value(name);
        if (!v.isIdenticalTo(value))
            break;
        end = r.end();
    }
    // The last run taken in may reach past the limit. With an index outside the limit, the end
    // could fall before the start, so the length is kept from going negative.
    start = std::max(start, limit.location);
    end = std::min(end, limit.end());
    *effectiveRange = {start, std::max(0, end - start)};
    return value;
}

Value TextStorage::attributeAtIndex(const QString &name, int index, TextRange *effectiveRange,
                                    std::optional<TextRange> rangeLimit) const
{
    return longestAttribute(name, index, effectiveRange, rangeLimit,
                            [this](int i, TextRange *r) { return attributesAtIndex(i, r); });
}

Value TextStorage::storedAttributeAtIndex(const QString &name, int index, TextRange *effectiveRange,
                                          std::optional<TextRange> rangeLimit) const
{
    return longestAttribute(name, index, effectiveRange, rangeLimit,
                            [this](int i, TextRange *r) { return storedAttributesAtIndex(i, r); });
}

// Changes the text and the caches but reports nothing: the caller has to call edited afterwards,
// with the range as it was before the change.
void TextStorage::rawReplaceCharacters(TextRange range, const QString &text, const Attributes &attributes)
{
    range = clamp(range);
    QTextCursor c(&backingDocument());
    c.beginEditBlock(); // also keeps the cursor from asking for a layout
    int start = 0;
    const QTextBlock b = blockContaining(range.location, &start);
    if (range.end() < start + b.length()) { // inside one paragraph: no blocks join
        c.setPosition(range.location);
        if (range.length > 0) {
            c.setPosition(range.end(), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
    } else {
        td::removeText(c, range);
    }
    td::insertText(c, text, td::storedFormat(attributes));
    c.endEditBlock();
    m_string.reset();
    m_blockCache = QTextBlock();
    // The document's own length walks its fragment tree; keep ours.
    m_length += int(text.size()) - range.length;
    if (attributes.contains(TextAttribute::Attachment))
        m_pendingAttachments = true;
}

// The given set replaces the old one as a whole, so a name missing from it is lost; addAttributes
// and removeAttribute therefore build complete sets first. As with rawReplaceCharacters, the
// caller reports the edit.
void TextStorage::rawSetAttributes(const Attributes &attributes, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    QTextCursor c(&backingDocument());
    c.beginEditBlock();
    c.setPosition(range.location);
    c.setPosition(range.end(), QTextCursor::KeepAnchor);
    // A merge replaces the attributes property and keeps what a separator remembers.
    c.mergeCharFormat(td::storedFormat(attributes));
    c.endEditBlock();
    if (attributes.contains(TextAttribute::Attachment))
        m_pendingAttachments = true;
}

void TextStorage::replaceCharactersInRange(TextRange range, const QString &text)
{
    range = clamp(range);
    // New characters take the attributes of the first replaced character, or of the one
    // before an insertion point, or of the one after it at the start.
    Attributes attrs;
    // In "ab", an insertion at 2 copies from index 1 and one at 0 from index 0. In an empty text
    // the lookup finds no attributes, and a pure deletion needs none.
    if (!text.isEmpty())
        attrs = storedAttributesAtIndex(range.length > 0 || range.location == 0 ? range.location : range.location - 1);
    rawReplaceCharacters(range, text, attrs);
    edited(EditedCharacters, range, int(text.size()) - range.length);
}

void TextStorage::replaceCharactersInRange(TextRange range, const AttributedString &text)
{
    range = clamp(range);
    // Groups the new characters and their attributes into one report. The characters first come in
    // with inherited attributes, which the runs then overwrite.
    beginEditing();
    replaceCharactersInRange(range, text.string());
    int pos = range.location;
    for (const AttributedString::Run &run : text.runs()) {
        rawSetAttributes(run.attributes, TextRange{pos, run.length});
        pos += run.length;
    }
    if (!text.isEmpty())
        edited(EditedAttributes, TextRange{range.location, text.length()}, 0);
    endEditing();
}

void TextStorage::setAttributes(const Attributes &attributes, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    rawSetAttributes(attributes, range);
    edited(EditedAttributes, range, 0);
}

void TextStorage::addAttribute(const QString &name, const Value &value, TextRange range)
{
    addAttributes(Attributes{{name, value}}, range);
}

void TextStorage::addAttributes(const Attributes &attributes, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    // Runs are collected before one is changed: rawSetAttributes alters the formats that
    // enumerateRuns walks, and its first call may consume the unbuilt text being enumerated.
    // Attributes move no characters, so the collected ranges stay right.
    std::vector<std::pair<TextRange, Attributes>> runs;
    enumerateRuns(range, [&](TextRange r, const Attributes &a) {
        Attributes merged = a;
        merged.insert(attributes);
        runs.emplace_back(r, std::move(merged));
    });
    for (const auto &[r, a] : runs)
        rawSetAttributes(a, r);
    edited(EditedAttributes, range, 0);
}

void TextStorage::removeAttribute(const QString &name, TextRange range)
{
    range = clamp(range);
    if (range.length == 0)
        return;
    std::vector<std::pair<TextRange, Attributes>> runs;
    enumerateRuns(range, [&](TextRange r, const Attributes &a) {
        // Runs without the name are left alone; if none has it, no edit is reported.
        if (a.contains(name)) {
            Attributes rest = a;
            rest.remove(name);
            runs.emplace_back(r, std::move(rest));
        }
    });
    for (const auto &[r, a] : runs)
        rawSetAttributes(a, r);
    if (!runs.empty())
        edited(EditedAttributes, range, 0);
}

// Unlike storedAttributesAtIndex, this joins equal formats across paragraph breaks. A run is
// handed to f only once a different format turns up, so the final one goes out after the walk.
void TextStorage::enumerateRuns(TextRange range, const RunFunction &f) const
{
    range = clamp(range);
    if (!m_document) { // without a document, the text is the unbuilt one or empty
        if (m_unbuiltText)
            m_unbuiltText->enumerateRuns(range, f);
        return;
    }
    TextRange current{range.location, 0};
    int currentFormat = -1;
    td::forEachPiece(backingDocument(), range, [&](TextRange piece, int formatIndex, const QTextCharFormat &format) {
        // One format index is one set of attributes, and distinct ones hold distinct sets.
        if (current.length > 0 && formatIndex == currentFormat) {
            current.length += piece.length;
            return;
        }
        if (current.length > 0)
            f(current, attributesOfFormat(currentFormat, QTextCharFormat()));
        // Fills the cache while the format is at hand; the calls that hand a run to f pass an
        // empty format and rely on the index being cached.
        attributesOfFormat(formatIndex, format);
        currentFormat = formatIndex;
        current = piece;
    });
    if (current.length > 0)
        f(current, attributesOfFormat(currentFormat, QTextCharFormat()));
}

AttributedString TextStorage::attributedSubstring(TextRange range) const
{
    range = clamp(range);
    const QString text = substring(range);
    AttributedString out;
    enumerateRuns(range, [&](TextRange r, const Attributes &a) {
        out.append(QStringView(text).mid(r.location - range.location, r.length).toString(), a);
    });
    return out;
}

AttributedString TextStorage::attributedString() const
{
    if (!m_document)
        return m_unbuiltText ? *m_unbuiltText : AttributedString();
    return attributedSubstring(TextRange{0, length()});
}

AttributedString TextStorage::displayAttributedSubstring(TextRange range) const
{
    range = clamp(range);
    const QString text = substring(range);
    AttributedString out;
    for (int i = range.location; i < range.end();) {
        TextRange r;
        const Attributes a = attributesAtIndex(i, &r);
        // Moves on by at least one character, so the loop ends even if the range comes back empty.
        // The run may begin before i, so only its end is used.
        const int end = std::min(std::max(r.end(), i + 1), range.end());
        out.append(QStringView(text).mid(i - range.location, end - i).toString(), a);
        i = end;
    }
    return out;
}

void TextStorage::setAttributedString(const AttributedString &text)
{
    replaceCharactersInRange(TextRange{0, length()}, text);
}

void TextStorage::beginEditing()
{
    ++m_editingDepth;
}

void TextStorage::endEditing()
{
    if (m_editingDepth == 0)
        return;
    // Only the outermost end starts processing. An edit group closed while attributes are being
    // fixed leaves its report to the pass under way.
    if (--m_editingDepth == 0 && m_pending.mask != 0 && !m_processing)
        processEditing();
}

// To be called after the text has changed, as listeners may be told at once. The range uses
// positions from before the change, and changeInLength then adjusts its length: replacing {2, 3}
// by 5 characters records {2, 5}. Deleting {10, 3} in the same group widens that to {2, 11} and
// shortens it to {2, 8}, with a total change of -1.
void TextStorage::edited(EditMask mask, TextRange range, int changeInLength)
{
    if (mask & EditedCharacters)
        m_string.reset();
    if (m_pending.mask == 0) {
        m_pending.range = range;
        m_pending.changeInLength = 0;
    } else {
        // The gathered range is in the text as it is now, like the range of this edit.
        const int s = std::min(m_pending.range.location, range.location);
        const int e = std::max(m_pending.range.end(), range.end());
        m_pending.range = {s, e - s};
    }
    m_pending.mask |= mask;
    m_pending.range.length += changeInLength;
    m_pending.changeInLength += changeInLength;
    if (m_editingDepth == 0 && !m_processing)
        processEditing();
}

void TextStorage::processEditing()
{
    if (m_pending.mask == 0)
        return;
    m_processing = true;
    fixAttributesInRange(clamp(m_pending.range));
    // Copied after the fixing, so changes made there belong to the same report. The pending state
    // and the flag are cleared before listeners are told, so an edit made by a listener starts a
    // report of its own.
    const TextStorageEdit edit = m_pending;
    m_pending = {};
    m_pendingAttachments = false;
    m_processing = false;
    notifyListeners(edit);
}

void TextStorage::fixAttributesInRange(TextRange) {}

void TextStorage::notifyListeners(const TextStorageEdit &edit)
{
    // A listener may add or remove listeners (even itself) while it is told.
    const std::vector<TextStorageListener *> listeners = m_listeners;
    for (TextStorageListener *l : listeners) {
        // A listener removed meanwhile may already be deleted, so its pointer is compared before
        // it is followed. One added meanwhile is not in the copy and does not hear of this edit.
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            l->textStorageDidProcessEditing(*this, edit);
    }
}

void TextStorage::addListener(TextStorageListener *listener)
{
    if (!listener || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return;
    m_listeners.push_back(listener);
    // The link is kept on both sides so that either can undo it when destroyed. removeListener
    // counts on this when it erases the storage from the listener's list without checking that it
    // was found.
    listener->m_storages.push_back(this);
}

void TextStorage::removeListener(TextStorageListener *listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end())
        return;
    m_listeners.erase(it);
    auto &back = listener->m_storages;
    back.erase(std::find(back.begin(), back.end(), this));
}

const QTextDocument *TextStorage::document() const
{
    // Builds the document if needed. The pointer stays valid until rawSetUnbuiltText drops the
    // document or the storage is destroyed.
    return &backingDocument();
}

} // namespace qlry
