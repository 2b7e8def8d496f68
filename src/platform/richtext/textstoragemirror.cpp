#include "platform/richtext/textstoragemirror.h"

#include "platform/richtext/textattachment.h"
#include "platform/richtext/textdocumentlayout.h"
#include "platform/richtext/textdocumentsupport.h"
#include "platform/richtext/textstorage.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>

namespace qlry {

namespace td = textdocument;

namespace {

// Sets a flag for the lifetime of a scope, restoring what it was.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

// Calls f for each run of display attributes over a range, as the storage reports them.
template<typename F>
void forEachDisplayRun(const TextStorage &storage, TextRange range, F f)
{
    for (int i = range.location; i < range.end();) {
        TextRange run;
        const Attributes a = storage.attributesAtIndex(i, &run);
        const int end = std::min(std::max(run.end(), i + 1), range.end());
        f(TextRange{i, end - i}, a);
        i = end;
    }
}

} // namespace

TextStorageMirror::TextStorageMirror() : m_document(std::make_unique<QTextDocument>())
{
    // Undo is the storage's business (through the application's undo manager); the edits
    // the mirror follows would otherwise pile up in the document's own stack.
    m_document->setUndoRedoEnabled(false);
    // Every view lays its mirror out with our layout: a paragraph only when it is shown or
    // edited. QTextDocument also reports where its contents changed only once it has a layout.
    m_document->setDocumentLayout(new TextDocumentLayout(m_document.get()));
    QObject::connect(m_document.get(), &QTextDocument::contentsChange, m_document.get(),
                     [this](int position, int removed, int added) { contentsChanged(position, removed, added); });
}

TextStorageMirror::TextStorageMirror(TextStorage *storage) : TextStorageMirror()
{
    attach(storage);
}

TextStorageMirror::~TextStorageMirror()
{
    detach();
}

void TextStorageMirror::attach(TextStorage *storage)
{
    if (storage == m_storage)
        return;
    detach();
    m_storage = storage;
    if (m_storage) {
        m_storage->addListener(this);
        reload();
    }
}

void TextStorageMirror::detach()
{
    if (m_storage)
        m_storage->removeListener(this);
    m_storage = nullptr;
    m_echoCount = 0;
    m_echoDelta = 0;
}

void TextStorageMirror::textStorageWillBeDestroyed(TextStorage &storage)
{
    if (&storage == m_storage) {
        m_storage = nullptr;
        m_echoCount = 0;
        m_echoDelta = 0;
    }
}

void TextStorageMirror::setPixelsPerPoint(double pixelsPerPoint, double textScale)
{
    if (pixelsPerPoint <= 0 || textScale <= 0 || (pixelsPerPoint == m_pixelsPerPoint && textScale == m_textScale))
        return;
    m_pixelsPerPoint = pixelsPerPoint;
    if (textScale != m_textScale) {
        QFont font = m_document->defaultFont();
        font.setPointSizeF(font.pointSizeF() / m_textScale * textScale);
        m_document->setDefaultFont(font);
        m_textScale = textScale;
    }
    m_formatCache.clear();
    refreshDisplayAttributes();
}

QTextCharFormat TextStorageMirror::displayFormat(const Attributes &attributes)
{
    // A chapter alternates between a few sets of attributes: building a format (its font
    // above all) costs more than finding it again.
    for (auto it = m_formatCache.begin(); it != m_formatCache.end(); ++it) {
        if (td::attributesIdentical(it->first, attributes)) {
            std::rotate(m_formatCache.begin(), it, it + 1);
            return m_formatCache.front().second;
        }
    }
    const QTextCharFormat f = makeDisplayFormat(attributes);
    if (m_formatCache.size() >= 8)
        m_formatCache.pop_back();
    m_formatCache.insert(m_formatCache.begin(), {attributes, f});
    return f;
}

void TextStorageMirror::setLinkFormat(const QTextCharFormat &format)
{
    if (format == m_linkFormat)
        return;
    m_linkFormat = format;
    m_formatCache.clear();
    refreshDisplayAttributes();
}

void TextStorageMirror::setDisplayFormatAdjuster(DisplayFormatAdjuster adjuster)
{
    m_adjuster = std::move(adjuster);
    m_formatCache.clear();
    if (m_storage)
        refreshDisplayAttributes();
}

QTextCharFormat TextStorageMirror::makeDisplayFormat(const Attributes &attributes)
{
    QTextCharFormat f = textformat::charFormat(attributes, m_pixelsPerPoint);
    if (m_textScale != 1.0 && f.hasProperty(QTextFormat::FontPointSize))
        f.setFontPointSize(f.fontPointSize() * m_textScale);
    if (f.isAnchor() && !m_linkFormat.properties().isEmpty())
        f.merge(m_linkFormat);
    if (m_adjuster)
        m_adjuster(f);
    const auto attachment = attributes.value(TextAttribute::Attachment).as<TextAttachment>();
    if (!attachment)
        return f;
    const QImage image = attachment->image();
    if (image.isNull())
        return f;
    const QString name = QStringLiteral("qlry-attachment:%1").arg(quintptr(attachment.get()), 0, 16);
    if (!m_imageNames.contains(name)) {
        m_document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        m_imageNames.insert(name);
    }
    QTextImageFormat img;
    img.merge(f);
    img.setName(name);
    img.setWidth(image.width());
    img.setHeight(image.height());
    return img;
}

void TextStorageMirror::reload()
{
    FlagScope applying(m_applying);
    m_document->clear();
    m_imageNames.clear();
    m_formatCache.clear();
    if (!m_storage)
        return;
    const TextRange all{0, m_storage->length()};
    const QString text = m_storage->string();
    QTextCursor c(m_document.get());
    c.beginEditBlock();
    // Runs that show alike go in as one piece (a paragraph's line break and the start of the
    // next mostly do); runs never span paragraphs, so the styles of the paragraphs are read
    // on the way.
    std::vector<Value> styles;
    TextRange pending;
    QTextCharFormat pendingFormat;
    Value lineBreakStyle;
    forEachDisplayRun(*m_storage, all, [&](TextRange r, const Attributes &a) {
        const Value style = a.value(TextAttribute::ParagraphStyle);
        if (r.location == 0 || td::isLineBreak(text[r.location - 1]))
            styles.push_back(style);
        lineBreakStyle = style;
        const QTextCharFormat f = displayFormat(a);
        if (pending.end() == r.location && f == pendingFormat) {
            pending.length += r.length;
            return;
        }
        if (pending.length > 0)
            td::insertText(c, QStringView(text).mid(pending.location, pending.length), pendingFormat);
        pending = r;
        pendingFormat = f;
    });
    if (pending.length > 0)
        td::insertText(c, QStringView(text).mid(pending.location, pending.length), pendingFormat);
    // An empty last paragraph takes the style of the line break before it.
    if (!text.isEmpty() && td::isLineBreak(text.back()))
        styles.push_back(lineBreakStyle);
    // In the same edit block: the layout hears of the whole load once.
    applyBlockFormats(all, &styles);
    c.endEditBlock();
}

void TextStorageMirror::replaceFromStorage(int location, int oldLength, TextRange newRange)
{
    FlagScope applying(m_applying);
    const QString text = m_storage->substring(newRange);
    QTextCursor c(m_document.get());
    c.beginEditBlock();
    const int start = std::clamp(location, 0, td::length(*m_document));
    const int end = std::clamp(location + oldLength, start, td::length(*m_document));
    td::removeText(c, TextRange{start, end - start});
    forEachDisplayRun(*m_storage, newRange, [&](TextRange r, const Attributes &a) {
        td::insertText(c, QStringView(text).mid(r.location - newRange.location, r.length), displayFormat(a));
    });
    c.endEditBlock();
    applyBlockFormats(newRange);
}

void TextStorageMirror::applyDisplayFormats(TextRange range)
{
    FlagScope applying(m_applying);
    range = range.intersected(TextRange{0, std::min(m_storage->length(), td::length(*m_document))});
    if (range.length <= 0)
        return;
    QTextCursor c(m_document.get());
    // The edit block opens with the first run to change: closing one ends the document's
    // edit, which lays out at once the change the document is announcing when the echo of
    // typing comes back, and again for what the announcement's other listeners change.
    bool editing = false;
    forEachDisplayRun(*m_storage, range, [&](TextRange r, const Attributes &a) {
        const QTextCharFormat f = displayFormat(a);
        // Only the pieces that do not show so already (the letter just typed, mostly) take
        // the format: a format change makes the view lay out and repaint what it covers.
        TextRange differing;
        auto apply = [&] {
            if (differing.length <= 0)
                return;
            if (!std::exchange(editing, true))
                c.beginEditBlock();
            c.setPosition(differing.location);
            c.setPosition(differing.end(), QTextCursor::KeepAnchor);
            c.setCharFormat(f);
            differing = {};
        };
        td::forEachPiece(*m_document, r, [&](TextRange piece, int, const QTextCharFormat &shown) {
            if (shown == f)
                return;
            if (differing.length > 0 && differing.end() != piece.location)
                apply();
            if (differing.length == 0)
                differing = piece;
            else
                differing.length = piece.end() - differing.location;
        });
        apply();
    });
    if (editing)
        c.endEditBlock();
}

void TextStorageMirror::applyBlockFormats(TextRange range, const std::vector<Value> *styles)
{
    FlagScope applying(m_applying);
    const int n = m_storage->length();
    Value lastStyle;
    QTextBlockFormat lastFormat;
    QTextBlock b = m_document->findBlock(range.location);
    if (styles && (range.location != 0 || int(styles->size()) != m_document->blockCount()))
        styles = nullptr;
    int k = 0;
    for (int position = b.position(); b.isValid() && position <= range.end();
         position += b.length(), b = b.next(), ++k) {
        // A paragraph takes the style of its first character; an empty last one that of the
        // line break before it.
        const int index = position < n ? position : position - 1;
        const Value style = styles ? (*styles)[size_t(k)]
                : index >= 0       ? m_storage->attributesAtIndex(index).value(TextAttribute::ParagraphStyle)
                                   : Value();
        // Paragraphs in a row mostly share their style.
        if (!(style == lastStyle) || lastStyle.kind() != style.kind()) {
            lastStyle = style;
            lastFormat = style.kind() == Value::Kind::ParagraphStyle
                    ? textformat::blockFormat(style.toParagraphStyle(), m_pixelsPerPoint)
                    : QTextBlockFormat();
        }
        QTextBlockFormat f = lastFormat;
        // The block format also remembers the line break that began the block.
        const QChar separator = position > 0 ? m_storage->characterAtIndex(position - 1) : QChar();
        if (separator == u'\r' || separator == QChar::ParagraphSeparator)
            f.setProperty(td::SeparatorProperty, int(separator.unicode()));
        if (b.blockFormat() != f) {
            QTextCursor c(b);
            c.setBlockFormat(f);
        }
    }
}

void TextStorageMirror::refreshDisplayAttributes(TextRange range)
{
    if (!m_storage)
        return;
    applyDisplayFormats(range);
    applyBlockFormats(range.intersected(TextRange{0, m_storage->length()}));
}

void TextStorageMirror::refreshDisplayAttributes()
{
    if (m_storage)
        refreshDisplayAttributes(TextRange{0, m_storage->length()});
}

void TextStorageMirror::textStorageDidProcessEditing(TextStorage &storage, const TextStorageEdit &edit)
{
    if (&storage != m_storage)
        return;
    if (edit.mask & TextStorage::EditedCharacters) {
        if (m_echoCount > 0) {
            const bool exact
                    = m_echoCount == 1 && edit.range == m_echo.range && edit.changeInLength == m_echo.changeInLength;
            // This document already holds what it sent; the rest of the pass is applied over it.
            const int oldLength = edit.range.length - edit.changeInLength + m_echoDelta;
            m_echoCount = 0;
            m_echoDelta = 0;
            if (exact)
                refreshDisplayAttributes(edit.range);
            else
                replaceFromStorage(edit.range.location, oldLength, edit.range);
        } else {
            replaceFromStorage(edit.range.location, edit.range.length - edit.changeInLength, edit.range);
        }
    } else {
        refreshDisplayAttributes(edit.range);
    }
    // Edits made while listeners were being told can arrive out of order; never drift.
    if (m_storage && td::length(*m_document) != m_storage->length())
        reload();
}

void TextStorageMirror::contentsChanged(int position, int removed, int added)
{
    if (m_applying || !m_storage)
        return;
    Q_UNUSED(added);
    const int ls = m_storage->length();
    const int lm = td::length(*m_document);
    const int delta = lm - ls;
    // Qt may report more than was changed (the final block end, whole blocks): take its start
    // and the true change in length, then trim what is unchanged on both sides.
    int start = std::clamp(position, 0, std::min(ls, lm));
    int oldLength = std::clamp(removed, 0, ls - start);
    int newLength = oldLength + delta;
    if (newLength < 0) {
        oldLength -= newLength;
        newLength = 0;
    }
    if (start + oldLength > ls || start + newLength > lm) {
        start = 0;
        oldLength = ls;
        newLength = lm;
    }
    // Line breaks typed into the document are '\n'; the ones it had compare as such.
    QString before = m_storage->substring(TextRange{start, oldLength});
    for (QChar &c : before) {
        if (td::isLineBreak(c))
            c = u'\n';
    }
    const QString after = td::text(*m_document, TextRange{start, newLength}, true);
    int head = 0;
    while (head < oldLength && head < newLength && before[head] == after[head])
        ++head;
    int tail = 0;
    while (tail < oldLength - head && tail < newLength - head
           && before[oldLength - 1 - tail] == after[newLength - 1 - tail])
        ++tail;
    const TextRange replaced{start + head, oldLength - head - tail};
    QString inserted = after.mid(head, newLength - head - tail);
    if (replaced.length == 0 && inserted.isEmpty()) {
        // Formats only, or a line break typed over one: the blocks Qt rebuilt must still show
        // the storage's paragraph styles and know their line breaks.
        applyBlockFormats(TextRange{start, newLength});
        return;
    }
    if (m_typingDelegate) {
        const QString stored = m_typingDelegate->willStoreTyping(*m_storage, replaced, inserted);
        if (stored != inserted) {
            // The document shows what the storage gets; cursors after the typed text (the
            // view's caret) move behind the stored one.
            m_applying = true;
            QTextCursor cursor(m_document.get());
            cursor.setPosition(replaced.location);
            cursor.setPosition(replaced.location + int(inserted.size()), QTextCursor::KeepAnchor);
            cursor.insertText(stored);
            m_applying = false;
            newLength += int(stored.size()) - int(inserted.size());
            inserted = stored;
        }
    }
    m_echo = {TextStorage::EditedCharacters, TextRange{replaced.location, int(inserted.size())},
              int(inserted.size()) - replaced.length};
    ++m_echoCount;
    m_echoDelta += m_echo.changeInLength;
    TextStorage *storage = m_storage;
    storage->replaceCharactersInRange(replaced, inserted);
    // Joining paragraphs, Qt may have given the joined block the format of a later one; the
    // storage's report only covers what it changed.
    if (m_storage == storage)
        applyBlockFormats(TextRange{start, newLength});
    if (m_typingDelegate && m_storage == storage)
        m_typingDelegate->didStoreTyping(*storage, replaced, inserted);
}

} // namespace qlry
