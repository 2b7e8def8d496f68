/*
 * Turns the edits a text view makes in its storage into undo steps, converts straight quotes on
 * the way in and reports edits that touch links. An edit arrives as a pair of calls:
 * willStoreTyping captures the old text and returns what to store, then didStoreTyping joins the
 * result to the current run or starts a new one. The run is shared with the undo action registered
 * for it, so keystrokes that extend it later change what that action takes back. Dropping m_run
 * only ends the step; its undo stays registered.
 */
#include "controls/qlrytypingrules.h"

#include "model/textutilities/qlrytextchange.h"

#include "platform/localization.h"
#include "platform/log.h"
#include "platform/notificationcenter.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textstorage.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextCursor>
#include <QTextEdit>

using namespace qlry;

namespace {

// Walks attribute runs instead of single characters, after clamping the range to the text. In a
// text of length 10 the range {8, 5} gives end 10 and the limit {8, 2}; a range that is empty or
// starts past the end never enters the loop.
bool hasLink(const TextStorage &storage, TextRange range)
{
    const int end = std::min(range.end(), storage.length());
    // Runs looked up within the range only: a keystroke must not walk the whole text.
    const TextRange limit{std::max(range.location, 0), end - std::max(range.location, 0)};
    for (int i = limit.location; i < end;) {
        TextRange run;
        if (!storage.storedAttributeAtIndex(TextAttribute::Link, i, &run, limit).isNothingOrNull())
            return true;
        // Advances by at least one character, so an empty run cannot stall the loop.
        i = std::max(run.end(), i + 1);
    }
    return false;
}

} // namespace

// One undo step of typing: the run of text it put at location, in place of what was there.
struct QLRYtypingRules::Run
{
    // Weak, so that a step waiting in the undo history does not keep the text alive.
    std::weak_ptr<TextStorage> storage;
    int location = 0;
    QString inserted;
    // Kept in text order: Backspace adds at the front, Delete at the end.
    AttributedString removed;
};

QLRYtypingRules *QLRYtypingRules::attach(QTextEdit *view, TextStorageMirror *mirror, UndoManager *undoManager)
{
    if (!view || !mirror)
        return nullptr;
    // A second call returns the rules already there and ignores the mirror and undo manager passed
    // with it.
    if (QLRYtypingRules *existing = forView(view))
        return existing;
    return new QLRYtypingRules(view, mirror, undoManager);
}

// The rules are found as a direct child of the view, so no separate table has to be kept in step
// with its lifetime.
QLRYtypingRules *QLRYtypingRules::forView(const QTextEdit *view)
{
    return view ? view->findChild<QLRYtypingRules *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QLRYtypingRules::QLRYtypingRules(QTextEdit *view, TextStorageMirror *mirror, UndoManager *undoManager)
    : QObject(view), m_view(view), m_mirror(mirror), m_undoManager(undoManager)
{
    view->installEventFilter(this);
    mirror->setTypingDelegate(this);
    if (undoManager) {
        // Undo and redo of anything end the step being typed.
        connect(undoManager, &UndoManager::didUndo, this, &QLRYtypingRules::endTypingGroup);
        connect(undoManager, &UndoManager::didRedo, this, &QLRYtypingRules::endTypingGroup);
    }
}

QLRYtypingRules::~QLRYtypingRules()
{
    // Another delegate may have taken over since; that one must stay in place.
    if (m_mirror && m_mirror->typingDelegate() == this)
        m_mirror->setTypingDelegate(nullptr);
}

std::optional<QLRYtypingRules::QuoteTexts> QLRYtypingRules::quoteTextsForHandling(const QString &handling)
{
    if (handling == QLatin1String("Fancy"))
        return QuoteTexts{localizedString(QStringLiteral("SMART_SINGLE_OPEN_QUOTE"), QStringLiteral("\u2018")),
                          localizedString(QStringLiteral("SMART_SINGLE_CLOSE_QUOTE"), QStringLiteral("\u2019")),
                          localizedString(QStringLiteral("SMART_DOUBLE_OPEN_QUOTE"), QStringLiteral("\u201C")),
                          localizedString(QStringLiteral("SMART_DOUBLE_CLOSE_QUOTE"), QStringLiteral("\u201D"))};
    if (handling == QLatin1String("LaTeX"))
        return QuoteTexts{QStringLiteral("`"), QStringLiteral("'"), QStringLiteral("``"), QStringLiteral("''")};
    return std::nullopt;
}

QString QLRYtypingRules::convertTypedQuotes(const QString &typed, std::optional<QChar> preceding,
                                           const QuoteTexts &quotes)
{
    if (!typed.contains(u'\'') && !typed.contains(u'"'))
        return typed;
    QString converted;
    // The result can be longer than the input: a LaTeX double quote turns one character into two.
    converted.reserve(typed.size() + 8);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c != u'\'' && c != u'"') {
            converted.append(c);
            continue;
        }
        const bool single = c == u'\'';
        const std::optional<QChar> p = i > 0 ? std::optional<QChar>(typed.at(i - 1)) : preceding;
        const QString pText = p ? QString(*p) : QString();
        // In don't the quote follows a letter and closes. With Fancy quotes, a single quote typed
        // after a stored “ equals doubleOpen here and so opens, as does a quote after a space or
        // with nothing before it.
        const bool closing = p && !p->isSpace() && !(single && pText == quotes.doubleOpen)
                             && !(!single && pText == quotes.singleOpen);
        if (single)
            converted.append(closing ? quotes.singleClose : quotes.singleOpen);
        else
            converted.append(closing ? quotes.doubleClose : quotes.doubleOpen);
    }
    return converted;
}

void QLRYtypingRules::endTypingGroup()
{
    m_run.reset();
}

// Follows the one storage being typed into, so that foreign edits can end the run. A run made in
// the previous storage has positions that mean nothing in the new one, hence the reset.
void QLRYtypingRules::listenTo(TextStorage &storage)
{
    if (m_listened == &storage)
        return;
    if (m_listened)
        m_listened->removeListener(this);
    m_listened = &storage;
    storage.addListener(this);
    m_run.reset();
}

// Runs before the storage changes, the last moment at which the replaced text, its attributes and
// its links can be read. It leaves m_storing set, so that the storage's own notification of this
// edit does not drop the run before didStoreTyping can extend it.
QString QLRYtypingRules::willStoreTyping(TextStorage &storage, TextRange replaced, const QString &typed)
{
    listenTo(storage);
    m_storing = true;
    m_replacedText = storage.attributedSubstring(replaced);
    m_touchedLinks = hasLink(storage, replaced);
    QString stored = typed;
    if (typed.contains(u'\'') || typed.contains(u'"')) {
        // Read at each edit that contains a quote, so a changed setting applies from the next one
        // typed.
        const QString handling = UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("quoteHandling")).toString();
        if (const std::optional<QuoteTexts> quotes = quoteTextsForHandling(handling)) {
            // At the start of the text there is no preceding character, and a leading quote opens.
            const std::optional<QChar> preceding = replaced.location > 0 && replaced.location <= storage.length()
                                                           ? std::optional<QChar>(storage.characterAtIndex(replaced.location - 1))
                                                           : std::nullopt;
            stored = convertTypedQuotes(typed, preceding, *quotes);
        }
    }
    return stored;
}

void QLRYtypingRules::didStoreTyping(TextStorage &storage, TextRange replaced, const QString &stored)
{
    m_storing = false;
    if (extendRun(replaced, stored)) {
        // The keystroke belongs to the step of the word typed: no change of its own.
        if (m_undoManager)
            m_undoManager->noteEditJoinedGroupWithTarget(m_run.get());
    } else {
        startRun(storage, replaced, stored);
    }
    // Restarted only now: extendRun has to measure the pause since the edit before this one.
    m_lastEdit.start();
    // Links among the replaced characters were noted before the edit; those on the new ones can
    // only be seen after it. The length is that of the stored text, which quote conversion may
    // have made longer than the typed one.
    if (m_touchedLinks || hasLink(storage, TextRange{replaced.location, int(stored.size())})) {
        m_touchedLinks = false;
        emit annotatedTextChanged();
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("QLRYannotationWasDeletedNotification"),
                                                                 nullptr);
    }
    m_replacedText = AttributedString();
}

// Folds an edit into the current run, or returns false and leaves the run unchanged so that the
// caller starts a new one. It accepts text added at the run's end, Backspace over inserted text,
// and Backspace or Delete next to a run that holds no inserted text.
bool QLRYtypingRules::extendRun(TextRange replaced, const QString &stored)
{
    if (!m_run || m_run->storage.expired() || !m_lastEdit.isValid() || m_lastEdit.elapsed() > PauseMilliseconds)
        return false;
    // A save (or anything else that sealed the step) ends it, whatever window saved.
    if (!m_undoManager || !m_undoManager->canJoinGroupWithTarget(m_run.get()))
        return false;
    Run &run = *m_run;
    // A run at 10 holding "cat" ends at 13, so an "s" typed at 13 joins it, while one typed at 11
    // does not.
    const int runEnd = run.location + int(run.inserted.size());
    if (replaced.length == 0 && !stored.isEmpty() && replaced.location == runEnd) {
        // Typing on; a word begun after white space is a step of its own.
        if (!run.inserted.isEmpty() && run.inserted.back().isSpace() && !stored.front().isSpace())
            return false;
        run.inserted += stored;
        return true;
    }
    // Text that replaces a selection, or goes in anywhere but the run's end, is a new step.
    if (!stored.isEmpty())
        return false;
    // With "cat" at 10, Backspace removes {12, 1}, whose end is 13, and leaves "ca". A deletion
    // reaching back before 10 fails the second test and becomes its own step.
    if (!run.inserted.isEmpty() && replaced.end() == runEnd && replaced.location >= run.location) {
        // Backspace over what this step typed.
        run.inserted.chop(replaced.length);
        return true;
    }
    if (run.inserted.isEmpty() && replaced.end() == run.location) {
        // Backspace on.
        AttributedString removed = m_replacedText;
        // The newly removed text lies before what was removed earlier: after "b" at 5, Backspace
        // over "a" at 4 gives "ab" at 4.
        removed.append(run.removed);
        run.removed = removed;
        run.location = replaced.location;
        return true;
    }
    if (run.inserted.isEmpty() && replaced.location == run.location) {
        // Delete on.
        run.removed.append(m_replacedText);
        return true;
    }
    return false;
}

void QLRYtypingRules::startRun(TextStorage &storage, TextRange replaced, const QString &stored)
{
    m_run.reset();
    const std::shared_ptr<Object> owner = storage.weak_from_this().lock();
    // Without an undo manager, with registration switched off, or for a storage no shared_ptr
    // owns, no run exists and the edit leaves no typing step.
    if (!m_undoManager || !owner || !m_undoManager->isUndoRegistrationEnabled())
        return;
    auto run = std::make_shared<Run>();
    run->storage = std::static_pointer_cast<TextStorage>(owner);
    run->location = replaced.location;
    run->inserted = stored;
    run->removed = m_replacedText;
    m_run = run;
    // The step can outlive the view, so both are held as QPointers, which read null once their
    // object is destroyed.
    QPointer<QTextEdit> view = m_view;
    QPointer<UndoManager> undo = m_undoManager;
    // A step of its own, not part of whatever else this turn of the event loop registered.
    m_undoManager->closeEventGroup();
    // The action holds the run itself, not a copy of its text. It reads location, inserted and
    // removed when undone, so this one registration covers whatever extendRun adds afterwards.
    m_undoManager->registerUndoWithTarget(run, [run, view, undo] { undoRun(run, view, undo); });
    m_undoManager->setActionName(localizedString(QStringLiteral("Typing")));
}

void QLRYtypingRules::undoRun(const std::shared_ptr<Run> &run, const QPointer<QTextEdit> &view,
                              const QPointer<UndoManager> &undo)
{
    const std::shared_ptr<TextStorage> storage = run->storage.lock();
    if (!storage)
        return;
    const TextRange typed{run->location, int(run->inserted.size())};
    // The inserted text must still stand exactly where the run recorded it; otherwise the
    // replacement would overwrite other characters.
    if (typed.end() > storage->length() || storage->substring(typed) != run->inserted) {
        systemLog(QStringLiteral("Typing was not undone: the text has changed since."));
        return;
    }
    const TextRange restored = QLRYtextChange::replace(storage, typed, run->removed, undo.data(),
                                                       localizedString(QStringLiteral("Typing")));
    // characterCount includes the final paragraph separator, hence the minus one. If the view's
    // document is too short for the restored range, its selection is left alone.
    if (view && view->document()->characterCount() - 1 >= restored.end()) {
        QTextCursor cursor(view->document());
        cursor.setPosition(restored.location);
        cursor.setPosition(restored.end(), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
}

void QLRYtypingRules::textStorageDidProcessEditing(TextStorage &, const TextStorageEdit &edit)
{
    // A change of attributes alone moves no characters, so the run's positions stay valid and
    // typing can go on joining it.
    if (!m_storing && (edit.mask & TextStorage::EditedCharacters))
        m_run.reset();
}

void QLRYtypingRules::textStorageWillBeDestroyed(TextStorage &storage)
{
    if (m_listened == &storage)
        m_listened = nullptr;
    m_run.reset();
}

bool QLRYtypingRules::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes: the event still goes on to the view. Caret moves made with the keyboard need
    // no case here, since extendRun compares positions.
    if (watched == m_view && (event->type() == QEvent::FocusOut || event->type() == QEvent::MouseButtonPress))
        endTypingGroup();
    return QObject::eventFilter(watched, event);
}
