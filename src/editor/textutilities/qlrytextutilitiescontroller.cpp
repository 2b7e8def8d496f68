/*
 * Runs text commands on the selection of one QTextEdit by editing the storage behind its mirror
 * rather than the view's own document. validateCommand answers for a command's state, and
 * performCommandWithArgument maps its id to one method. The conversions and the status command
 * share convertSelection, which checks the preconditions, passes the range and the undo manager to
 * a model function and then selects the result. Storage and document positions are used
 * interchangeably, so ranges pass between them unconverted. Cliché highlighting leaves the storage
 * alone and works by replacing the view's list of extra selections.
 */
#include "editor/textutilities/qlrytextutilitiescontroller.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/undokeystowindow.h"

#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlryclichematcher.h"
#include "model/textutilities/qlryquoteconversion.h"
#include "model/textutilities/qlrytextcase.h"
#include "model/textutilities/qlrytextstatusmarks.h"

#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextEdit>

using qlry::TextRange;
namespace Commands = qlry::Commands;

namespace {

// Marks the extra selections that are cliché highlights, so that other extra selections of
// the view (search results, say) stay when they go.
constexpr int ClicheHighlightProperty = QTextFormat::UserProperty + 0x518;

// setExtraSelections replaces the whole list, so both adding and removing highlights start from
// this filtered copy.
QList<QTextEdit::ExtraSelection> withoutClicheHighlights(const QList<QTextEdit::ExtraSelection> &selections)
{
    QList<QTextEdit::ExtraSelection> kept;
    for (const QTextEdit::ExtraSelection &selection : selections)
        if (!selection.format.hasProperty(ClicheHighlightProperty))
            kept.append(selection);
    return kept;
}

// Read afresh on each call, so validation and paste go by the setting as it is at that moment.
QString goalUnits()
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("progressMeterGoalUnits")).toString();
}

} // namespace

QLRYtextUtilitiesController *QLRYtextUtilitiesController::attach(QTextEdit *view, qlry::TextStorageMirror *mirror,
                                                                 qlry::UndoManager *undoManager)
{
    if (!view || !mirror)
        return nullptr;
    // A second attach to the same view returns the first controller; the mirror and undo manager
    // passed with it are then ignored.
    if (QLRYtextUtilitiesController *existing = forView(view))
        return existing;
    auto *controller = new QLRYtextUtilitiesController(view, mirror, undoManager);
    // This registration is what forView looks up later, and so what keeps a view to one
    // controller.
    qlry::CommandTarget::setTargetForWidget(view, controller);
    return controller;
}

QLRYtextUtilitiesController *QLRYtextUtilitiesController::forView(const QTextEdit *view)
{
    // The cast gives null both for a view without a target and for one whose target is of another
    // class.
    return dynamic_cast<QLRYtextUtilitiesController *>(qlry::CommandTarget::targetForWidget(view));
}

QLRYtextUtilitiesController::QLRYtextUtilitiesController(QTextEdit *view, qlry::TextStorageMirror *mirror,
                                                         qlry::UndoManager *undoManager)
    : QObject(view), m_view(view), m_mirror(mirror), m_undoManager(undoManager)
{
    qlry::UndoKeysToWindow::install(view);
    // The commands that need a selection follow it, also for their shortcuts: once control is
    // back in the loop, so that a selection dragged over many characters validates once.
    connect(view, &QTextEdit::selectionChanged, this, [] { qlry::CommandRouter::instance().requestValidation(); });
}


QColor QLRYtextUtilitiesController::highlightColor()
{
    return QColor::fromRgbF(1.0f, 0.439f, 0.38f, 1.0f);
}

// The mirror hands out a plain pointer; going through weak_from_this turns it into an owning one,
// so the text stays alive while a caller works on it. The result is null when the mirror shows
// nothing, when no shared pointer owns the storage, or when it is of another class.
std::shared_ptr<ZWWordCountingTextStorage> QLRYtextUtilitiesController::storage() const
{
    qlry::TextStorage *shown = m_mirror->storage();
    if (!shown)
        return nullptr;
    return std::dynamic_pointer_cast<ZWWordCountingTextStorage>(shown->weak_from_this().lock());
}

// Answers NotFound without a view or text, which differs from a bare caret: that gives a real
// location with length 0.
TextRange QLRYtextUtilitiesController::selectedRange() const
{
    const auto text = storage();
    if (!m_view || !text)
        return TextRange{TextRange::NotFound, 0};
    const QTextCursor cursor = m_view->textCursor();
    const int length = text->length();
    // Both ends are held to the storage's length. In a text of 10 characters, a selection from 8
    // to 12 gives location 8 and length 2, and one from 12 to 15 gives location 10 and length 0.
    const int start = std::min(cursor.selectionStart(), length);
    return TextRange{start, std::clamp(cursor.selectionEnd(), start, length) - start};
}

bool QLRYtextUtilitiesController::isEditable() const
{
    return m_view && !m_view->isReadOnly() && storage();
}

bool QLRYtextUtilitiesController::hasSelection() const
{
    const TextRange range = selectedRange();
    return !range.isNotFound() && range.length > 0;
}

void QLRYtextUtilitiesController::select(TextRange range)
{
    QTextCursor cursor(m_view->document());
    // characterCount includes the final paragraph separator, so a document holding "abc" counts 4
    // while its last cursor position is 3. QTextCursor refuses positions beyond that.
    const int end = std::min(range.end(), cursor.document()->characterCount() - 1);
    // The first setPosition moves anchor and caret together, and the second moves the caret alone,
    // so the order decides which end is the anchor. A range of length 0 leaves just a caret.
    cursor.setPosition(std::min(range.location, end));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
}

// The frame shared by the selection commands. Convert is called once with the storage and the
// selected range, and answers whether it changed the text; on false the view's selection is left
// as it was.
template<typename Convert>
bool QLRYtextUtilitiesController::convertSelection(Convert convert)
{
    if (!isEditable() || !hasSelection())
        return false;
    const auto text = storage();
    // Range and length are both taken before the edit, since the edit can move the view's cursor
    // and change the length.
    const TextRange range = selectedRange();
    // The growth of the whole text is taken as the growth of the selection, so convert must edit
    // only inside its range. With 5 characters selected at 10, a text that grows from 100 to 102
    // gets 7 characters selected at 10.
    const int before = text->length();
    if (!convert(text, range))
        return false;
    // The converted text stays selected, however long it has become.
    select(TextRange{range.location, range.length + text->length() - before});
    return true;
}

bool QLRYtextUtilitiesController::convertToSmartQuotes()
{
    return convertSelection([this](const auto &text, TextRange range) {
        return QLRYquoteConversion::convertRangeToSmartQuotes(text, range, m_undoManager);
    });
}

bool QLRYtextUtilitiesController::convertToStraightQuotes()
{
    return convertSelection([this](const auto &text, TextRange range) {
        return QLRYquoteConversion::convertRangeToStraightQuotes(text, range, m_undoManager);
    });
}

bool QLRYtextUtilitiesController::convertToUppercase()
{
    return convertSelection([this](const auto &text, TextRange range) {
        return QLRYtextCase::convertRange(text, range, QLRYtextCase::Case::Upper, m_undoManager);
    });
}

bool QLRYtextUtilitiesController::convertToLowercase()
{
    return convertSelection([this](const auto &text, TextRange range) {
        return QLRYtextCase::convertRange(text, range, QLRYtextCase::Case::Lower, m_undoManager);
    });
}

bool QLRYtextUtilitiesController::convertToTitlecase()
{
    return convertSelection([this](const auto &text, TextRange range) {
        return QLRYtextCase::convertRange(text, range, QLRYtextCase::Case::Title, m_undoManager);
    });
}

bool QLRYtextUtilitiesController::setTextStatus(const QString &status)
{
    // Capturing status by reference works because convertSelection runs the lambda before it
    // returns.
    return convertSelection([this, &status](const auto &text, TextRange range) {
        return QLRYtextStatusMarks::setTextStatusForRange(text, status, range, m_undoManager);
    });
}

QLRYpasteAndCount::Result QLRYtextUtilitiesController::pasteAndCountInSessionProgress()
{
    // Unlike the conversions, this asks for no selection: a bare caret passes on a range of length
    // 0.
    if (!isEditable())
        return {};
    const QString pasted = QLRYpasteAndCount::normalizedPastedText(QGuiApplication::clipboard()->text());
    const QLRYpasteAndCount::Result result =
        QLRYpasteAndCount::pasteAndCount(storage(), selectedRange(), pasted, goalUnits(), m_undoManager);
    // The caret goes behind the pasted text with nothing selected, ready for typing on. When
    // nothing was pasted the old selection stays.
    if (result.pasted)
        select(TextRange{result.range.end(), 0});
    return result;
}

bool QLRYtextUtilitiesController::isHighlighted() const
{
    // Highlights made for a text the view no longer shows are gone with it.
    const auto text = storage();
    // The flag alone would stay set after a change of text, hence the comparison. A destroyed text
    // locks to null, which cannot equal the text tested just before.
    return m_highlighted && text && m_highlightedText.lock() == text;
}

void QLRYtextUtilitiesController::highlightCliches()
{
    const auto text = storage();
    const QLRYclicheMatcher &matcher = QLRYclicheMatcher::shipped();
    if (!m_view || !text || matcher.isEmpty())
        return;
    // Dropping the earlier cliché highlights first keeps a second call from stacking new ones on
    // top of them.
    QList<QTextEdit::ExtraSelection> selections = withoutClicheHighlights(m_view->extraSelections());
    QTextCharFormat format;
    format.setBackground(highlightColor());
    format.setProperty(ClicheHighlightProperty, true);
    QTextDocument *document = m_view->document();
    for (const TextRange &range : matcher.highlightRanges(text->string())) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document);
        selection.cursor.setPosition(range.location);
        // Each cursor belongs to the document, so Qt moves the highlight along as text is edited
        // around it. The matches themselves are not searched again until the next call.
        selection.cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
        selection.format = format;
        selections.append(selection);
    }
    m_view->setExtraSelections(selections);
    // Set even when no cliché was found, so the menu item shows as checked and the next
    // findCliches turns the state off again.
    m_highlighted = true;
    m_highlightedText = text;
}

void QLRYtextUtilitiesController::unhighlight()
{
    if (m_view)
        m_view->setExtraSelections(withoutClicheHighlights(m_view->extraSelections()));
    m_highlighted = false;
    m_highlightedText.reset();
}

// After the view has switched to another text isHighlighted answers false, so the first use there
// highlights the new text instead of only clearing.
void QLRYtextUtilitiesController::findCliches()
{
    if (isHighlighted())
        unhighlight();
    else
        highlightCliches();
}

// The return value says whether the id is one of this controller's commands; whether it can run
// now goes into state.
bool QLRYtextUtilitiesController::validateCommand(const QString &id, qlry::CommandState &state)
{
    if (id == Commands::ConvertToSmartQuotes || id == Commands::ConvertToStraightQuotes
        || id == Commands::ConvertToUppercase || id == Commands::ConvertToLowercase
        || id == Commands::ConvertToTitlecase || id == Commands::SetTextStatus) {
        state.enabled = isEditable() && hasSelection();
        return true;
    }
    // Highlighting changes no text, so a read-only view may use it too.
    if (id == Commands::FindCliches) {
        state.enabled = bool(storage());
        state.checked = isHighlighted();
        return true;
    }
    // isEditable has to come first in the condition below: it establishes that m_view is still
    // there before canPaste is called on it.
    if (id == Commands::PasteAndCountInSessionProgress) {
        // With a goal in minutes the command does nothing at all.
        state.enabled = isEditable() && m_view->canPaste() && goalUnits() != QLatin1String("Minutes");
        return true;
    }
    return false;
}

bool QLRYtextUtilitiesController::performCommand(const QString &id)
{
    // An invalid QVariant reads as an empty string, so SetTextStatus arriving this way changes
    // nothing.
    return performCommandWithArgument(id, QVariant());
}

bool QLRYtextUtilitiesController::performCommandWithArgument(const QString &id, const QVariant &argument)
{
    if (id == Commands::ConvertToSmartQuotes)
        convertToSmartQuotes();
    else if (id == Commands::ConvertToStraightQuotes)
        convertToStraightQuotes();
    else if (id == Commands::ConvertToUppercase)
        convertToUppercase();
    else if (id == Commands::ConvertToLowercase)
        convertToLowercase();
    else if (id == Commands::ConvertToTitlecase)
        convertToTitlecase();
    else if (id == Commands::SetTextStatus) {
        // The status is the menu item's title; an item without one does nothing.
        if (!argument.toString().isEmpty())
            setTextStatus(argument.toString());
    }
    else if (id == Commands::FindCliches)
        findCliches();
    else if (id == Commands::PasteAndCountInSessionProgress)
        pasteAndCountInSessionProgress();
    else
        return false;
    // True means that the id was recognised, even if the command found nothing to change; the
    // methods' own results are not passed on.
    return true;
}
