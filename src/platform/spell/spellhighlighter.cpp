#include "platform/spell/spellhighlighter.h"

#include "platform/spell/spellchecker.h"
#include "platform/spell/spellwords.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace qlry {

namespace {

// An edit this small is checked at once; larger ones go to the slices.
constexpr int MaxImmediateBlocks = 4;
constexpr int MaxImmediateCharacters = 20000;
// Paragraphs whose marks changed this close to each other are laid out anew together.
constexpr int DirtyGap = 2000;
// A slice lets the paragraphs it marked be laid out anew after about this many characters.
constexpr int FlushCharacters = 16000;
// Paragraphs this close to what a view shows get their marks as the slices reach them.
constexpr int ViewMargin = 20000;

bool hasState(const QTextBlock &block, int bit)
{
    const int state = block.userState();
    return state >= 0 && (state & bit);
}

bool isMarked(const QTextBlock &block)
{
    return hasState(block, SpellHighlighter::MarkedState);
}

void setState(QTextBlock block, int bit, bool on)
{
    const int state = block.userState();
    if (on) {
        if (state < 0)
            block.setUserState(bit);
        else if (!(state & bit))
            block.setUserState(state | bit);
    } else if (state >= 0 && (state & bit)) {
        const int rest = state & ~bit;
        block.setUserState(rest == 0 ? -1 : rest);
    }
}

void setMarked(QTextBlock block, bool marked)
{
    setState(block, SpellHighlighter::MarkedState, marked);
}

// The stretch without white space around [from, to) of a paragraph's text: words never
// cross white space, so the words outside it are those they were before an edit inside it.
std::pair<int, int> chunkAround(const QString &text, int from, int to)
{
    const int n = int(text.size());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, from, n);
    while (from > 0 && !text[from - 1].isSpace())
        --from;
    while (to < n && !text[to].isSpace())
        ++to;
    return {from, to};
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument *document, QObject *parent)
    : QObject(parent), m_document(document), m_language(SpellChecker::shared().automaticLanguage()),
      m_generation(SpellChecker::shared().generation())
{
    m_format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    m_format.setUnderlineColor(QColor(0xe0, 0x1b, 0x24));
    m_format.setProperty(MarkProperty, true);
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (checkSlice())
            scheduleSlice();
        else
            emit checkingFinished();
    });
    connect(&SpellChecker::shared(), &SpellChecker::wordsChanged, this, [this] {
        if (m_generation != SpellChecker::shared().generation()) {
            m_generation = SpellChecker::shared().generation();
            recheckAll();
        }
    });
    if (m_document) {
        // A document reports where its contents changed only once it has a layout.
        m_document->documentLayout();
        connect(m_document, &QTextDocument::contentsChange, this, &SpellHighlighter::contentsChanged);
        m_sweepFrom = QTextCursor(m_document);
        m_sweepFrom.setKeepPositionOnInsert(true);
        m_sweepTo = QTextCursor(m_document);
        m_typingAt = QTextCursor(m_document);
        m_blockCount = m_document->blockCount();
        recheckAll();
    }
}

SpellHighlighter::~SpellHighlighter()
{
    if (m_document)
        clearAll();
}

void SpellHighlighter::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_enabled) {
        recheckAll();
    } else {
        m_timer.stop();
        m_sweeping = false;
        m_visiblePending = false;
        m_typing = false;
        clearAll();
    }
}

void SpellHighlighter::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    recheckAll();
}

void SpellHighlighter::setKnownWords(const QSet<QString> &words)
{
    if (words == m_knownWords)
        return;
    m_knownWords = words;
    recheckAll();
}

void SpellHighlighter::setVisibleRange(int from, int to)
{
    m_visibleFrom = std::min(from, to);
    m_visibleTo = std::max(from, to);
    m_visibleKnown = true;
    if (!m_enabled || !m_document)
        return;
    m_visiblePending = true;
    scheduleSlice();
}

void SpellHighlighter::recheckAll()
{
    if (!m_document || !m_enabled)
        return;
    m_visiblePending = true;
    schedule(0, m_document->characterCount());
}

void SpellHighlighter::schedule(int from, int to)
{
    if (!m_document || !m_enabled)
        return;
    if (m_sweeping) {
        from = std::min(from, m_sweepFrom.position());
        to = std::max(to, m_sweepTo.position());
    }
    const int end = std::max(0, m_document->characterCount() - 1);
    // At the starts of their paragraphs (the sweep goes by paragraphs): a cursor's setPosition
    // asks the layout for the paragraph's lines, laying out paragraphs far from the view, whose
    // new heights would move the text the view shows.
    m_sweepFrom = QTextCursor(m_document->findBlock(std::clamp(from, 0, end)));
    m_sweepTo = QTextCursor(m_document->findBlock(std::clamp(to, 0, end)));
    m_sweeping = true;
    scheduleSlice();
}

void SpellHighlighter::scheduleSlice()
{
    if (!m_timer.isActive())
        m_timer.start();
}

bool SpellHighlighter::isAccepted(QStringView word) const
{
    if (m_language.isEmpty())
        return true;
    if (SpellChecker::shared().isWordCorrect(word, m_language))
        return true;
    if (m_knownWords.isEmpty())
        return false;
    return m_knownWords.contains(spell::lookupForm(word).toLower())
            || m_knownWords.contains(spell::lookupForm(spell::withoutPossessive(word)).toLower());
}

TextRange SpellHighlighter::typingWord() const
{
    if (!m_typing || !m_document)
        return TextRange{};
    const int at = m_typingAt.position();
    const QTextBlock block = m_document->findBlock(at);
    if (!block.isValid())
        return TextRange{};
    const QString text = block.text();
    const int relative = at - block.position();
    TextRange found{};
    spell::forEachWord(text, [&](int start, int length) {
        if (start <= relative && relative <= start + length)
            found = TextRange{block.position() + start, length};
    });
    return found;
}

bool SpellHighlighter::isExempt(int start, int length) const
{
    if (!m_typing)
        return false;
    const int at = m_typingAt.position();
    return start <= at && at <= start + length;
}

void SpellHighlighter::releaseTyping()
{
    if (!m_typing)
        return;
    m_typing = false;
    if (m_document && m_enabled)
        checkBlock(m_document->findBlock(m_typingAt.position()));
}

void SpellHighlighter::setCaretPosition(int position)
{
    if (!m_typing)
        return;
    const TextRange word = typingWord();
    if (word.length > 0 && word.location <= position && position <= word.end())
        return;
    releaseTyping();
    flush();
}

bool SpellHighlighter::isNearView(const QTextBlock &block) const
{
    return !m_visibleKnown
            || (block.position() + block.length() >= m_visibleFrom - ViewMargin
                && block.position() <= m_visibleTo + ViewMargin);
}

void SpellHighlighter::checkBlock(const QTextBlock &block, bool apply, const BlockEdit *edit)
{
    if (!block.isValid())
        return;
    const QString text = block.text();
    const int base = block.position();
    const bool checking = m_enabled && !m_language.isEmpty();
    auto check = [&](int from, int to, QList<TextRange> &marks) {
        if (!checking)
            return;
        spell::forEachWord(QStringView(text).mid(from, to - from), [&](int start, int length) {
            start += from;
            if (!isAccepted(QStringView(text).mid(start, length)) && !isExempt(base + start, length))
                marks.append(TextRange{start, length});
        });
    };
    // An edit inside the paragraph, whose marks are those of the text before it: only the
    // words around the edit (and around the word left by the caret) are checked again, the
    // other marks move with their words.
    if (edit && apply && checking && !hasState(block, StaleState)) {
        const auto [from, to] = chunkAround(text, edit->start, edit->start + edit->added);
        std::pair<int, int> around{from, to};
        std::pair<int, int> also = edit->alsoAt >= 0 ? chunkAround(text, edit->alsoAt, edit->alsoAt) : around;
        if (also.first <= to && from <= also.second)
            around = also = {std::min(from, also.first), std::max(to, also.second)};
        const auto [first, second] = std::minmax(around, also);
        if (!isMarked(block)) {
            QList<TextRange> marks;
            check(first.first, first.second, marks);
            if (second != first)
                check(second.first, second.second, marks);
            if (marks.isEmpty())
                return;
        }
        checkChangedBlock(block, *edit, {first, second}, check);
        return;
    }
    QList<TextRange> marks;
    check(0, int(text.size()), marks);
    // Far from the view the answers are only made ready (cached): new layouts for paragraphs
    // nobody sees would cost more than the checking. They get their marks when shown; until
    // then the marks they hold are not those of their text.
    if (!apply) {
        setState(block, StaleState, true);
        return;
    }
    setState(block, StaleState, false);
    const bool marked = isMarked(block);
    if (!marked && marks.isEmpty())
        return;
    QTextLayout *layout = block.layout();
    QList<TextRange> current;
    QList<QTextLayout::FormatRange> kept;
    splitFormats(layout->formats(), current, kept);
    applyMarks(block, current, marks, kept);
}

void SpellHighlighter::splitFormats(const QList<QTextLayout::FormatRange> &formats, QList<TextRange> &marks,
                                    QList<QTextLayout::FormatRange> &others)
{
    for (const QTextLayout::FormatRange &range : formats) {
        if (range.format.hasProperty(MarkProperty))
            marks.append(TextRange{range.start, range.length});
        else
            others.append(range);
    }
}

template<typename Check>
void SpellHighlighter::checkChangedBlock(const QTextBlock &block, const BlockEdit &edit,
                                         const std::array<std::pair<int, int>, 2> &spans, Check check)
{
    QTextLayout *layout = block.layout();
    QList<TextRange> current;
    QList<QTextLayout::FormatRange> kept;
    splitFormats(layout->formats(), current, kept);
    const int delta = edit.added - edit.removed;
    auto inSpans = [&](const TextRange &r) {
        for (const auto &[from, to] : spans)
            if (r.location < to && from < r.end())
                return true;
        return false;
    };
    QList<TextRange> marks;
    marks.reserve(current.size() + 2);
    size_t span = 0;
    for (const TextRange &old : std::as_const(current)) {
        TextRange r = old;
        if (r.end() <= edit.start) {
        } else if (r.location >= edit.start + edit.removed) {
            r.location += delta;
        } else {
            continue; // the edit went through it: it is in the first span, checked anew
        }
        // The spans' words come in text order among the others.
        while (span < spans.size() && spans[span].second <= r.location) {
            if (span == 0 || spans[span] != spans[span - 1])
                check(spans[span].first, spans[span].second, marks);
            ++span;
        }
        if (!inSpans(r))
            marks.append(r);
    }
    for (; span < spans.size(); ++span)
        if (span == 0 || spans[span] != spans[span - 1])
            check(spans[span].first, spans[span].second, marks);
    applyMarks(block, current, marks, kept);
}

void SpellHighlighter::applyMarks(const QTextBlock &block, const QList<TextRange> &current,
                                  const QList<TextRange> &marks, QList<QTextLayout::FormatRange> &kept)
{
    QTextLayout *layout = block.layout();
    setMarked(block, !marks.isEmpty());
    if (current == marks)
        return;
    for (const TextRange &mark : std::as_const(marks)) {
        QTextLayout::FormatRange range;
        range.start = mark.location;
        range.length = mark.length;
        range.format = m_format;
        kept.append(range);
    }
    layout->setFormats(kept);
    // A paragraph the document is announcing a change of is laid out anew for that change.
    if (!m_inEditedBlocks)
        addDirty(block);
}

void SpellHighlighter::addDirty(const QTextBlock &block)
{
    const int from = block.position();
    const int to = from + block.length();
    // Paragraphs close together get one new layout: a layout may walk the paragraphs after
    // each change it hears of.
    if (!m_dirty.empty() && from >= m_dirty.back().first && from - m_dirty.back().second <= DirtyGap) {
        m_dirty.back().second = std::max(m_dirty.back().second, to);
        return;
    }
    m_dirty.emplace_back(from, to);
}

int SpellHighlighter::dirtyCharacters() const
{
    int count = 0;
    for (const auto &[from, to] : m_dirty)
        count += to - from;
    return count;
}

void SpellHighlighter::flush()
{
    if (!m_document) {
        m_dirty.clear();
        return;
    }
    const std::vector<std::pair<int, int>> dirty = std::exchange(m_dirty, {});
    const int count = m_document->characterCount();
    // A new layout for these paragraphs only: no edit, no signal, nothing the document or its
    // undo stack records.
    for (const auto &[from, to] : dirty)
        if (std::min(to, count) > from)
            m_document->markContentsDirty(from, std::min(to, count) - from);
}

void SpellHighlighter::clearAll()
{
    if (!m_document)
        return;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (!isMarked(block))
            continue;
        QTextLayout *layout = block.layout();
        QList<QTextLayout::FormatRange> kept;
        for (const QTextLayout::FormatRange &range : layout->formats())
            if (!range.format.hasProperty(MarkProperty))
                kept.append(range);
        layout->setFormats(kept);
        setMarked(block, false);
        addDirty(block);
    }
    flush();
}

void SpellHighlighter::contentsChanged(int position, int removed, int added)
{
    if (!m_document)
        return;
    const int blockCountBefore = std::exchange(m_blockCount, m_document->blockCount());
    if (!m_enabled)
        return;
    // The word being typed (or corrected with backspace) is not flagged until it is left.
    const bool keystroke = removed <= 2 && added <= 2 && removed + added > 0;
    const int previousTyping = m_typing ? m_typingAt.position() : -1;
    m_typing = false;
    if (keystroke) {
        const int at = position + added;
        const QChar before = at > 0 ? m_document->characterAt(at - 1) : QChar();
        const QChar after = m_document->characterAt(at);
        if (spell::isWordCharacter(before) || (added == 0 && spell::isWordCharacter(after))) {
            m_typing = true;
            m_typingAt.setPosition(std::clamp(at, 0, std::max(0, m_document->characterCount() - 1)));
        }
    }

    const QTextBlock first = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + added);
    const int blocks = (last.isValid() ? last.blockNumber() : m_document->blockCount() - 1)
            - (first.isValid() ? first.blockNumber() : 0) + 1;
    if (blocks > MaxImmediateBlocks || added > MaxImmediateCharacters) {
        m_visiblePending = true;
        schedule(position, position + added);
    } else {
        m_inEditedBlocks = true;
        // Inside one paragraph, which stays one (no line break typed or taken away) and is
        // not waiting for the slices: its marks are those of the text before the edit.
        const bool inside = first.isValid() && first == last && blocks == 1 && m_blockCount == blockCountBefore
                && position + added < first.position() + first.length()
                && !(m_sweeping && first.position() + first.length() > m_sweepFrom.position()
                     && first.position() <= m_sweepTo.position());
        if (inside) {
            BlockEdit edit{position - first.position(), removed, added, -1};
            if (previousTyping >= first.position() && previousTyping < first.position() + first.length())
                edit.alsoAt = previousTyping - first.position();
            checkBlock(first, true, &edit);
        } else {
            for (QTextBlock b = first; b.isValid(); b = b.next()) {
                checkBlock(b);
                if (b == last)
                    break;
            }
        }
        m_inEditedBlocks = false;
    }
    if (previousTyping >= 0) {
        const QTextBlock old = m_document->findBlock(previousTyping);
        if (old.isValid() && !(old.position() >= first.position() && old.position() <= last.position()))
            checkBlock(old);
    }
    flush();
}

bool SpellHighlighter::checkSlice()
{
    if (!m_document || !m_enabled) {
        m_sweeping = m_visiblePending = false;
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    const qint64 budget = qint64(m_sliceBudgetUs) * 1000;
    if (m_visiblePending) {
        m_visiblePending = false;
        const QTextBlock last = m_document->findBlock(m_visibleTo);
        for (QTextBlock b = m_document->findBlock(m_visibleFrom); b.isValid(); b = b.next()) {
            checkBlock(b);
            if (b == last)
                break;
        }
    }
    if (m_sweeping) {
        const int end = m_sweepTo.position();
        QTextBlock b = m_document->findBlock(m_sweepFrom.position());
        while (b.isValid() && b.position() <= end) {
            checkBlock(b, isNearView(b));
            b = b.next();
            // New layouts cost time too: they count against the slice as they are made.
            if (dirtyCharacters() >= FlushCharacters)
                flush();
            if (clock.nsecsElapsed() >= budget)
                break;
        }
        if (!b.isValid() || b.position() > end)
            m_sweeping = false;
        else
            m_sweepFrom = QTextCursor(b);
    }
    flush();
    return isChecking();
}

void SpellHighlighter::finishChecking()
{
    m_timer.stop();
    while (checkSlice()) {
    }
}

bool SpellHighlighter::isMisspeltWordAt(int position, TextRange *word) const
{
    if (!m_document)
        return false;
    const QTextBlock block = m_document->findBlock(position);
    if (!block.isValid() || !isMarked(block))
        return false;
    const int relative = position - block.position();
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (range.format.hasProperty(MarkProperty) && range.start <= relative
            && relative <= range.start + range.length) {
            if (word)
                *word = TextRange{block.position() + range.start, range.length};
            return true;
        }
    }
    return false;
}

QList<TextRange> SpellHighlighter::misspeltWords() const
{
    QList<TextRange> words;
    if (!m_document)
        return words;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (!isMarked(block))
            continue;
        QList<TextRange> inBlock;
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            if (range.format.hasProperty(MarkProperty))
                inBlock.append(TextRange{block.position() + range.start, range.length});
        std::sort(inBlock.begin(), inBlock.end(),
                  [](const TextRange &a, const TextRange &b) { return a.location < b.location; });
        words.append(inBlock);
    }
    return words;
}

} // namespace qlry
