/*
 * Lets a text view copy and paste chapter text together with its attributes. Copying reads the
 * selection from the text storage behind the mirror, not from the QTextDocument, and packs it for
 * the clipboard. Pasting decodes such data, converts straight quotes and replaces the selection in
 * the storage through QLRYtextChange, so the edit is undone there. Wherever there is no storage,
 * no selection to copy or no readable annotated data, the plain QTextEdit behaviour takes over.
 */
#include "editor/annotations/qlryannotationtextview.h"

#include "editor/annotations/qlryannotatedtextpasteboard.h"

#include "controls/qlrytypingrules.h"

#include "model/textutilities/qlrytextchange.h"

#include "platform/log.h"
#include "platform/localization.h"
#include "platform/richtext/textstorage.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QMimeData>

using qlry::TextRange;

namespace {

// Pasted quotes follow the typed-quote rule; each converted quote keeps the attributes (the
// annotation) of the quote it stands for.
qlry::AttributedString withTypedQuotes(const qlry::AttributedString &pasted, const qlry::TextStorage &text, TextRange range)
{
    const QString handling = qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("quoteHandling")).toString();
    const std::optional<QLRYtypingRules::QuoteTexts> quotes = QLRYtypingRules::quoteTextsForHandling(handling);
    const QString &characters = pasted.string();
    // With no quote rule in force or no straight quote in the text, the pasted text goes back
    // untouched.
    if (!quotes || (!characters.contains(QLatin1Char('"')) && !characters.contains(QLatin1Char('\''))))
        return pasted;
    // The character before the insertion point decides how a leading quote turns: for a range at 5
    // it is character 4, while at 0 there is none.
    std::optional<QChar> preceding;
    if (range.location > 0)
        preceding = text.characterAtIndex(range.location - 1);
    qlry::AttributedString converted;
    for (int i = 0; i < characters.size(); ++i) {
        const QChar c = characters.at(i);
        const QString piece = c == QLatin1Char('"') || c == QLatin1Char('\'')
                                      ? QLRYtypingRules::convertTypedQuotes(QString(c), preceding, *quotes)
                                      : QString(c);
        // Index i counts in the pasted text, not in the converted one, so attributes stay matched
        // even if a quote's replacement is not exactly one character long.
        converted.append(piece, pasted.attributesAtIndex(i));
        preceding = c;
    }
    return converted;
}

} // namespace

QLRYannotationTextView::QLRYannotationTextView(QWidget *parent) : QTextEdit(parent) {}

void QLRYannotationTextView::setTextStorageMirror(qlry::TextStorageMirror *mirror)
{
    m_mirror = mirror;
    setDocument(mirror ? mirror->document() : nullptr);
}

void QLRYannotationTextView::setUndoManager(qlry::UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

// The mirror gives a bare pointer; locking its weak reference yields a shared owner, so the
// storage stays alive while a caller works on it.
std::shared_ptr<qlry::TextStorage> QLRYannotationTextView::storage() const
{
    qlry::TextStorage *shown = m_mirror ? m_mirror->storage() : nullptr;
    if (!shown)
        return nullptr;
    return std::dynamic_pointer_cast<qlry::TextStorage>(shown->weak_from_this().lock());
}

TextRange QLRYannotationTextView::selectedRange() const
{
    const auto text = storage();
    if (!text)
        return TextRange{TextRange::NotFound, 0};
    const QTextCursor cursor = textCursor();
    const int length = text->length();
    // The document's positions are limited to the storage's length: with length 10, a selection
    // from 8 to 12 gives location 8 and length 2. Limiting the start first also keeps the bounds
    // of std::clamp in order.
    const int start = std::min(cursor.selectionStart(), length);
    return TextRange{start, std::clamp(cursor.selectionEnd(), start, length) - start};
}

QMimeData *QLRYannotationTextView::createMimeDataFromSelection() const
{
    const auto text = storage();
    const TextRange range = selectedRange();
    if (!text || range.isNotFound() || range.length == 0)
        return QTextEdit::createMimeDataFromSelection();
    return QLRYannotatedTextPasteboard::mimeDataForText(text->attributedSubstring(range));
}

bool QLRYannotationTextView::canInsertFromMimeData(const QMimeData *source) const
{
    if (QLRYannotatedTextPasteboard::offersAnnotatedText(source) && storage())
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void QLRYannotationTextView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    // A failed decode returns false before the text is touched, so the ordinary paste below can
    // still run without inserting anything twice.
    if (QLRYannotatedTextPasteboard::offersAnnotatedText(source) && storage() && pasteAnnotatedText(source))
        return;
    QTextEdit::insertFromMimeData(source);
}

bool QLRYannotationTextView::pasteAnnotatedText(const QMimeData *source)
{
    const qlry::Result<qlry::AttributedString> pasted
            = QLRYannotatedTextPasteboard::textFromData(source->data(QLRYannotatedTextPasteboard::mimeType));
    if (!pasted) {
        // Damaged or foreign data: the characters beside it are pasted instead.
        qlry::systemLog(QStringLiteral("Could not paste annotated text: %1").arg(pasted.error().description));
        return false;
    }
    const auto text = storage();
    // Taken once, before the change: the same range tells the quote rule what precedes the text
    // and tells replace what to overwrite.
    const TextRange range = selectedRange();
    const TextRange now = QLRYtextChange::replace(text, range, withTypedQuotes(*pasted, *text, range), m_undoManager,
                                                  QCoreApplication::translate("Quillory", "Paste"));
    QTextCursor cursor(document());
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less: "abc" counts 4 and ends at 3.
    cursor.setPosition(std::min(now.end(), document()->characterCount() - 1));
    setTextCursor(cursor);
    ensureCursorVisible();
    emit annotatedTextPasted(now);
    return true;
}
