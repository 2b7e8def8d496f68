#include "model/text/zwwordcountingtextstorage.h"

#include "model/text/zwwordcountbatch.h"

#include "platform/archive/attributedstringcoding.h"
#include "platform/dictionary.h"
#include "platform/notificationcenter.h"
#include "platform/text/wordboundaries.h"

#include <algorithm>

using namespace qlry;

namespace {

ZWWordCountingTextStorage::StatusColorLookup &statusColorLookup()
{
    static ZWWordCountingTextStorage::StatusColorLookup lookup;
    return lookup;
}

ZWWordCountingTextStorage::DefaultFontLookup &defaultFontLookup()
{
    static ZWWordCountingTextStorage::DefaultFontLookup lookup;
    return lookup;
}

// Characters at which the word segmentation starts afresh (see WordBreaker::recountRangeForEdit):
// the first of a run of white space or line breaks.
bool isHardSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
    case 0x3000: return true;
    default: return false;
    }
}

bool isFixedBoundary(QStringView s, qsizetype k)
{
    return k > 0 && isHardSeparator(s[k]) && !isHardSeparator(s[k - 1]);
}

// Paragraphs longer than this are recounted in a window around the edit instead.
constexpr int WindowThreshold = 4096;
constexpr int WindowMargin = 1024;

} // namespace

const ClassInfo &ZWWordCountingTextStorage::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<ZWWordCountingTextStorage>(
            QStringLiteral("ZWWordCountingTextStorage"), &TextStorage::staticClassInfo(),
            [](PropertyBuilder<ZWWordCountingTextStorage> &b) {
                b.property("wordCount", &ZWWordCountingTextStorage::wordCount,
                           &ZWWordCountingTextStorage::setWordCount);
                b.readOnly("previousWordCount", &ZWWordCountingTextStorage::previousWordCount);
            });
    return info;
}

ZWWordCountingTextStorage::ZWWordCountingTextStorage() = default;

ZWWordCountingTextStorage::ZWWordCountingTextStorage(const AttributedString &text)
    : TextStorage(text), m_wordCount(qlry::wordCount(text.string()))
{}

ZWWordCountingTextStorage::ZWWordCountingTextStorage(const AttributedString &text, quint32 wordCount)
    : TextStorage(text), m_wordCount(wordCount)
{}

void ZWWordCountingTextStorage::encodeWithCoder(KeyedArchiver &coder)
{
    encodeAttributedStringKeys(coder, attributedString());
}

namespace {
thread_local bool t_plainCharactersReading = false;
}

ZWWordCountingTextStorage::PlainCharactersReading::PlainCharactersReading() : m_previous(t_plainCharactersReading)
{
    t_plainCharactersReading = true;
}

ZWWordCountingTextStorage::PlainCharactersReading::~PlainCharactersReading()
{
    t_plainCharactersReading = m_previous;
}

bool ZWWordCountingTextStorage::PlainCharactersReading::active()
{
    return t_plainCharactersReading;
}

void ZWWordCountingTextStorage::initWithCoder(KeyedUnarchiver &coder)
{
    if (t_plainCharactersReading) {
        m_readCharacters = decodeAttributedStringCharacters(coder);
        m_previousWordCount = 0;
        m_wordCount = 0;
        return;
    }
    const AttributedString text = decodeAttributedStringKeys(coder);
    const bool attachments = std::any_of(text.runs().cbegin(), text.runs().cend(), [](const AttributedString::Run &run) {
        return run.attributes.contains(TextAttribute::Attachment);
    });
    if (attachments) {
        // Each run goes in with its own attributes, through the base primitives: no recount
        // per edit and no statistics notification; the pass then fixes stray attachments.
        beginEditing();
        const int before = length();
        rawReplaceCharacters(TextRange{0, before}, QString(), {});
        int pos = 0;
        for (const AttributedString::Run &run : text.runs()) {
            rawReplaceCharacters(TextRange{pos, 0}, text.string().mid(pos, run.length), run.attributes);
            pos += run.length;
        }
        edited(EditedCharacters | EditedAttributes, TextRange{0, text.length()}, text.length() - before);
        endEditing();
    } else {
        // Kept as read until something needs the text document: a project that is only
        // opened, counted and saved never builds one.
        rawSetUnbuiltText(text);
    }
    m_previousWordCount = 0;
    if (ZWWordCountBatch *batch = ZWWordCountBatch::current())
        batch->count(*this, text.string());
    else
        m_wordCount = qlry::wordCount(text.string());
}

void ZWWordCountingTextStorage::setWordCount(quint32 count)
{
    if (count == m_wordCount)
        return;
    setAnnounced(QStringLiteral("wordCount"), m_wordCount, count);
}

quint32 ZWWordCountingTextStorage::wordCountForRange(TextRange range) const
{
    if (range.isNotFound() || range.length <= 0 || range.location < 0 || range.location >= length())
        return 0;
    range.length = std::min(range.length, length() - range.location);
    // No word reaches across a line break: the paragraphs holding the range are enough.
    const TextRange p = paragraphRangeForRange(range);
    return qlry::wordCountForRange(substring(p), TextRange{range.location - p.location, range.length});
}

TextRange ZWWordCountingTextStorage::wordRangeForCharRange(TextRange range) const
{
    if (range.isNotFound())
        return range;
    const int n = length();
    range.location = std::clamp(range.location, 0, n);
    range.length = std::clamp(range.length, 0, n - range.location);
    // The forward boundary from the end may be the start of the next paragraph.
    const TextRange p = paragraphRangeForRange(TextRange{range.location, range.length + 1});
    const TextRange w = qlry::wordRangeForCharRange(substring(p), TextRange{range.location - p.location, range.length});
    return {w.location + p.location, w.length};
}

QString ZWWordCountingTextStorage::recountWindow(TextRange range, int *windowStart) const
{
    // The paragraphs from the one holding the edit's start to the one holding the character
    // after it: deleting a line break joins that next paragraph to the edit.
    const TextRange edited{range.location, range.length + 1};
    const TextRange p = paragraphRangeForRange(edited);
    if (p.length <= WindowThreshold)
        return textOfParagraphs(edited, windowStart);
    // A very long paragraph: read only a stretch around the edit and narrow it to fixed
    // boundaries that the edit cannot move, one on unedited text before the range and one
    // after the character following it.
    const int lo0 = std::max(p.location, range.location - WindowMargin);
    const int hi0 = std::min(p.end(), range.end() + 1 + WindowMargin);
    const QString s = substring(TextRange{lo0, hi0 - lo0});
    const int from = range.location - lo0, to = range.end() - lo0;
    int lo = -1;
    for (int k = from - 1; k > 0; --k) {
        if (isFixedBoundary(s, k)) {
            lo = k;
            break;
        }
    }
    int hi = -1;
    for (int k = to + 1; k < int(s.size()); ++k) {
        if (isFixedBoundary(s, k)) {
            hi = k;
            break;
        }
    }
    // No such boundary near the edit (text without spaces): the paragraph's ends are the
    // only sure ones.
    if ((lo < 0 && lo0 > p.location) || (hi < 0 && hi0 < p.end()))
        return textOfParagraphs(edited, windowStart);
    lo = std::max(lo, 0);
    if (hi < 0)
        hi = int(s.size());
    *windowStart = lo0 + lo;
    return s.mid(lo, hi - lo);
}

void ZWWordCountingTextStorage::replaceCharactersInRange(TextRange range, const QString &text)
{
    const int n = length();
    range.location = std::clamp(range.location, 0, n);
    range.length = std::clamp(range.length, 0, n - range.location);
    const int delta = int(text.size()) - range.length;

    m_previousWordCount = m_wordCount;
    // Recount only the words the edit can touch, in a window whose segmentation is that of
    // the whole text, once before the replacement and once after it.
    int windowStart = 0;
    const QString before = recountWindow(range, &windowStart);
    const TextRange local{range.location - windowStart, range.length};
    const TextRange w = qlry::recountRangeForEdit(before, local);
    const quint32 removed = qlry::wordCountForRange(before, w);
    QString after = before;
    after.replace(local.location, local.length, text);
    const quint32 added = qlry::wordCountForRange(after, TextRange{w.location, w.length + delta});

    beginEditing();
    TextStorage::replaceCharactersInRange(range, text);
    // A count set from outside may be lower than what the edit removes; never wrap around.
    const quint32 kept = m_wordCount >= removed ? m_wordCount - removed : 0;
    setWordCount(kept + added);
    endEditing();

    const qint64 words = qint64(m_wordCount) - qint64(m_previousWordCount);
    NotificationCenter::defaultCenter().postNotificationName(
            ZWTextStorageStatisticsDidChangeNotification, this,
            Dictionary::make({{ZWTextStorageWordDifferenceKey, Value(words)},
                              {ZWTextStorageCharacterDifferenceKey, Value(delta)}}));
}

Attributes ZWWordCountingTextStorage::attributesAtIndex(int index, TextRange *effectiveRange) const
{
    Attributes attrs = storedAttributesAtIndex(index, effectiveRange);
    if (index < 0 || index >= length())
        return attrs;
    // The mark is read before a run without a font is reduced to the default font: a marked
    // passage shows its status's colour whether or not its runs carry a font.
    const QString status = attrs.value(QLRYtextStatusAttribute).toString();
    // Its link stays: an annotation or web link in such a run must still show and be clickable.
    if (!attrs.contains(TextAttribute::Font)) {
        const Value link = attrs.value(TextAttribute::Link);
        attrs = Attributes{{TextAttribute::Font, Value(defaultFont())}};
        if (link.isSomething())
            attrs.insert(TextAttribute::Link, link);
    }
    if (!status.isEmpty() && statusColorLookup()) {
        const QColor color = statusColorLookup()(status);
        if (color.isValid())
            attrs.insert(TextAttribute::BackgroundColor, Value(color));
    }
    return attrs;
}

void ZWWordCountingTextStorage::fixAttributesInRange(TextRange range)
{
    // Only attributes given in this pass can have put an attachment on another character.
    if (editingAddedAttachments())
        fixAttachmentAttributeInRange(range);
}

void ZWWordCountingTextStorage::fixAttachmentAttributeInRange(TextRange range)
{
    const int n = length();
    range.location = std::clamp(range.location, 0, n);
    range.length = std::clamp(range.length, 0, n - range.location);
    std::vector<TextRange> strays;
    for (int i = range.location; i < range.end();) {
        TextRange run;
        const Value attachment = storedAttributeAtIndex(TextAttribute::Attachment, i, &run, range);
        if (run.length <= 0)
            break;
        if (attachment.isSomething()) {
            const QString chars = substring(run);
            for (int k = 0; k < chars.size();) {
                if (chars[k] == QChar(AttachmentCharacter)) {
                    ++k;
                    continue;
                }
                int e = k;
                while (e < chars.size() && chars[e] != QChar(AttachmentCharacter))
                    ++e;
                strays.push_back({run.location + k, e - k});
                k = e;
            }
        }
        i = run.end();
    }
    for (const TextRange &r : strays)
        removeAttribute(TextAttribute::Attachment, r);
}

void ZWWordCountingTextStorage::setStatusColorLookup(StatusColorLookup lookup)
{
    statusColorLookup() = std::move(lookup);
}

void ZWWordCountingTextStorage::setDefaultFontLookup(DefaultFontLookup lookup)
{
    defaultFontLookup() = std::move(lookup);
}

Font ZWWordCountingTextStorage::defaultFont()
{
    if (defaultFontLookup()) {
        const Font f = defaultFontLookup()();
        if (f.isValid())
            return f;
    }
    return Font{QStringLiteral("Courier"), 12.0};
}
