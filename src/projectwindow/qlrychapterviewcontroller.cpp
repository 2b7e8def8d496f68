/*
 * Runs the chapter list's text preview, its status bar and the chapter commands. A selection
 * change or refresh leads to loadSelectedChapter, which attaches the mirror to the first selected
 * chapter's text storage, so that the text view shows and edits it. m_lastSelectedChapter and
 * m_shownText record what the preview holds; saving, restoring, searching and full screen check
 * them before they trust a cursor position. Export, text tools, word frequency and full screen are
 * supplied from outside through static setters, and a command whose handler is not set falls
 * through to the base class.
 */
#include "projectwindow/qlrychapterviewcontroller.h"

#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryitemfieldbinding.h"
#include "projectwindow/qlryprojectcommands.h"
#include "controls/qlrytextstatustitles.h"

#include "controls/commandtarget.h"
#include "controls/qlryspellchecking.h"
#include "controls/qlrystatusbarbutton.h"
#include "controls/qlrytextselectiondefaults.h"

#include "model/defaults/qlrydefaults.h"
#include "model/export/chapterexport.h"
#include "model/items/modelconstants.h"
#include "model/items/modelformat.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlrywordfrequency.h"

#include "platform/alertpresenter.h"
#include "platform/notificationcenter.h"
#include "platform/richtext/textformatconversion.h"
#include "platform/richtext/textstoragemirror.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <utility>
#include <vector>

using qlry::Value;
namespace Cmd = QLRYprojectCommands;

namespace {

// The function-local static is built at first use and shared by all controllers, so a handler can
// be set before the first of them exists. The three other accessors like this one work the same
// way.
QLRYchapterViewController::ExportHandler &exportHandler()
{
    static QLRYchapterViewController::ExportHandler handler;
    return handler;
}

QLRYchapterViewController::TextToolsInstaller &textToolsInstaller()
{
    static QLRYchapterViewController::TextToolsInstaller installer;
    return installer;
}

QLRYchapterViewController::WordFrequencyHandler &wordFrequencyHandler()
{
    static QLRYchapterViewController::WordFrequencyHandler handler;
    return handler;
}

// A missing chapter and a name that is not a string both give an empty string, which the callers
// that save and restore selections take as having no key.
QString chapterName(const std::shared_ptr<QLRYchapter> &chapter)
{
    const Value name = chapter ? chapter->name() : Value();
    return name.isString() ? name.toString() : QString();
}

QLRYchapterViewController::FullScreenHooks &fullScreenHooks()
{
    static QLRYchapterViewController::FullScreenHooks hooks;
    return hooks;
}

} // namespace

void QLRYchapterViewController::setFullScreenHooks(FullScreenHooks hooks)
{
    fullScreenHooks() = std::move(hooks);
}

void QLRYchapterViewController::setExportHandler(ExportHandler handler)
{
    exportHandler() = std::move(handler);
}

bool QLRYchapterViewController::hasExportHandler()
{
    return bool(exportHandler());
}

// The constructor asks for the installer once, so one set later does not reach views that already
// exist.
void QLRYchapterViewController::setTextToolsInstaller(TextToolsInstaller installer)
{
    textToolsInstaller() = std::move(installer);
}

void QLRYchapterViewController::setWordFrequencyHandler(WordFrequencyHandler handler)
{
    wordFrequencyHandler() = std::move(handler);
}

QLRYchapterViewController::QLRYchapterViewController(QLRYprojectDocument *document, const QString &layoutName,
                                                     QObject *parent)
    : QLRYsceneMenusViewController(document, layoutName, parent),
      m_mirror(std::make_unique<qlry::TextStorageMirror>())
{
    m_textView = new QTextEdit(mdView());
    m_textView->setObjectName(QStringLiteral("textView"));
    // The mirror takes characters, not formatting, from its document: pasted text is plain.
    m_textView->setAcceptRichText(false);
    // The text view edits the mirror's document, which this controller owns through m_mirror; this
    // is why the destructor deletes the view first.
    m_textView->setDocument(m_mirror->document());
    // Read-only until loadSelectedChapter has attached a storage that can receive the typing.
    m_textView->setReadOnly(true);
    QLRYspellChecking::attach(m_textView, document);
    detailLayout()->addWidget(m_textView, 2);
    connect(m_textView, &QTextEdit::cursorPositionChanged, this, &QLRYchapterViewController::updateStatusBar);
    connect(m_textView, &QTextEdit::selectionChanged, this, &QLRYchapterViewController::updateStatusBar);

    auto makeButton = [this](const char *name) {
        auto *button = new QLRYstatusbarButton(statusbarView());
        button->setObjectName(QString::fromLatin1(name));
        button->setDrawsSeparators(QLRYstatusbarButton::BothSeparators);
        statusbarLayout()->addWidget(button);
        return button;
    };
    m_charsButton = makeButton("charsButton");
    m_wordsButton = makeButton("wordsButton");
    m_pagesButton = makeButton("pagesButton");

    // Runs after the view has its mirrored document, and works without a project document, in
    // which case it gets no undo manager.
    if (textToolsInstaller())
        textToolsInstaller()(m_textView, m_mirror.get(), document ? document->undoManager() : nullptr);

    m_textBinding = std::make_unique<QLRYitemFieldBinding>(QStringList{QStringLiteral("text")}, [this](const QString &) {
        // The chapter got another text storage: show that one.
        if (m_lastSelectedChapter && m_lastSelectedChapter->text() != m_shownText)
            loadSelectedChapter();
    });
    updateStatusBar();
}

QLRYchapterViewController::~QLRYchapterViewController()
{
    // Dropping the token ends the statistics observation first, so that no notification reaches
    // updateStatusBar while the view is being taken down.
    m_statisticsToken.reset();
    // The preview shows the mirror's document: it goes before the mirror does.
    delete m_textView;
    m_textView = nullptr;
    m_mirror->detach();
}

void QLRYchapterViewController::awakeFromNib()
{
    QLRYsceneMenusViewController::awakeFromNib();
    qlry::NotificationCenter::defaultCenter().addObserver(this, QLRYstatusListChangedNotification, nullptr,
                                                          [this](const qlry::Notification &) {
                                                              // With nothing attached there is no text whose
                                                              // attributes would need refreshing.
                                                              if (m_mirror->isAttached())
                                                                  m_mirror->refreshDisplayAttributes();
                                                          });
    if (QTextEdit *notes = notesTextView())
        notes->verticalScrollBar()->setSingleStep(10);
    restoreSelection();
}

QWidget *QLRYchapterViewController::printView() const
{
    return m_textView;
}

QList<std::shared_ptr<QLRYchapter>> QLRYchapterViewController::selectedChapters() const
{
    QList<std::shared_ptr<QLRYchapter>> chapters;
    for (const Value &entry : selectedItems())
        if (auto chapter = entry.as<QLRYchapter>())
            chapters.append(chapter);
    return chapters;
}

QString QLRYchapterViewController::selectedChapterName() const
{
    const auto chapters = selectedChapters();
    return chapters.isEmpty() ? QString() : chapterName(chapters.first());
}

// A selection is stored under the chapter's name: a chapter called "Storm" uses the key
// "Storm.selection".
QString QLRYchapterViewController::selectionKeyForChapterName(const QString &name)
{
    return QLRYformat(QStringLiteral("%@.selection"), {name});
}

// ---------------------------------------------------------------------------------------------
// Preview

void QLRYchapterViewController::detachPreview()
{
    // The observation ends before the mirror lets go of the storage. Clearing m_shownText then
    // makes the status bar count zero and keeps the selection methods from acting on an empty
    // preview.
    m_statisticsToken.reset();
    m_mirror->detach();
    m_shownText.reset();
    m_pendingTyping.clear();
    // What a detached preview shows could be typed into and go nowhere: show nothing.
    m_textView->setReadOnly(true);
    // Cleared after detach, so that emptying the document is not carried over into the chapter's
    // text.
    m_mirror->document()->clear();
}

// Brings the preview in line with the selection and can be called again for the same chapter: a
// storage already attached stays attached, while the cursor is put back to the start and then
// restored from the saved selection. When several chapters are selected, the first one is shown.
void QLRYchapterViewController::loadSelectedChapter()
{
    const QList<std::shared_ptr<QLRYchapter>> chapters = selectedChapters();
    // The selection of the chapter shown so far is kept before the preview moves (or starts
    // again at 0), so that restoring finds it.
    if (m_lastSelectedChapter)
        saveSelectionOf(m_lastSelectedChapter);
    if (chapters.isEmpty()) {
        // Detaching comes before the chapter is forgotten, and the binding is given no item, so a
        // later text change of the old chapter does not bring it back.
        detachPreview();
        m_lastSelectedChapter.reset();
        m_textBinding->setItem(nullptr);
        updateStatusBar();
        return;
    }
    const std::shared_ptr<QLRYchapter> chapter = chapters.first();
    // Done even if the new chapter has no text, so that the old chapter's text does not stay on
    // show under the new selection. In that case the preview stays empty and read-only.
    if (m_lastSelectedChapter && m_lastSelectedChapter != chapter)
        detachPreview();
    const std::shared_ptr<ZWWordCountingTextStorage> text = chapter->text();
    // Also true when the same chapter has been given another storage; the old observation is then
    // dropped before the mirror moves over.
    if (text && m_mirror->storage() != text.get()) {
        m_statisticsToken.reset();
        m_mirror->attach(text.get());
        m_shownText = text;
        // The observation is tied to this one storage, so statistics of other chapters' texts do
        // not redraw the status bar.
        m_statisticsToken = qlry::NotificationCenter::defaultCenter().addObserver(
                ZWTextStorageStatisticsDidChangeNotification, text.get(),
                [this](const qlry::Notification &) { textStatisticsChanged(); });
        m_textView->setReadOnly(false);
    }
    // Has to be set before restoreSelection, which does nothing unless the remembered chapter is
    // the first selected one.
    m_lastSelectedChapter = chapter;
    m_textBinding->setItem(chapter);
    m_textView->setTextCursor(QTextCursor(m_textView->document()));

    // The state kept for typing belongs to one storage and is taken anew from this one. Where
    // attributes are pending, they become the view's current format, converted with the mirror's
    // pixels per point.
    m_pendingTyping.reset(text.get());
    if (m_pendingTyping.isPending())
        m_textView->setCurrentCharFormat(
                qlry::textformat::charFormat(m_pendingTyping.attributes(), m_mirror->pixelsPerPoint()));
    restoreSelection();
    updateStatusBar();
}

void QLRYchapterViewController::textStatisticsChanged()
{
    m_pendingTyping.textChanged();
    updateStatusBar();
}

void QLRYchapterViewController::updateStatusBar()
{
    // The cursor signals are connected before the buttons are made, so a call may come when there
    // is nothing to write to yet.
    if (!m_charsButton)
        return;
    const int length = m_shownText ? m_shownText->length() : 0;
    int location = 0;
    int selected = 0;
    if (m_shownText && m_textView) {
        const QTextCursor cursor = m_textView->textCursor();
        // The cursor belongs to the mirror's document and the length to the storage, so the range
        // is fitted into the text. With length 10 and a selection from 8 to 11, location is 8 and
        // selected is 10 - 8 = 2.
        location = std::min(cursor.selectionStart(), length);
        selected = std::clamp(cursor.selectionEnd(), location, length) - location;
    }
    m_charsButton->setText(QLRYtextStatusTitles::charactersTitle(length, selected));
    m_wordsButton->setText(QLRYtextStatusTitles::wordsTitle(m_shownText.get(), location, selected));
    m_pagesButton->setText(QLRYtextStatusTitles::pagesTitle(length, location, selected));
}

void QLRYchapterViewController::saveSelectionOf(const std::shared_ptr<QLRYchapter> &chapter)
{
    const QString name = chapterName(chapter);
    // The view holds the cursor of m_lastSelectedChapter; saving it for another chapter would
    // store a position from the wrong text under that chapter's name.
    if (!chapter || chapter != m_lastSelectedChapter || !m_shownText || name.isEmpty())
        return;
    QLRYtextSelectionDefaults::storeSelection(*m_textView, selectionKeyForChapterName(name));
}

void QLRYchapterViewController::saveSelection()
{
    const QList<std::shared_ptr<QLRYchapter>> chapters = selectedChapters();
    if (!chapters.isEmpty())
        saveSelectionOf(chapters.first());
}

void QLRYchapterViewController::restoreSelection()
{
    const QString name = selectedChapterName();
    // value(0) gives null for an empty selection. The check also covers the time between a
    // selection change and the loading of the new chapter, when the view still holds the old text.
    if (name.isEmpty() || !m_shownText || m_lastSelectedChapter != selectedChapters().value(0))
        return;
    QLRYtextSelectionDefaults::restoreSelection(*m_textView, selectionKeyForChapterName(name), m_shownText->length());
}

// ---------------------------------------------------------------------------------------------
// Commands

void QLRYchapterViewController::editItems()
{
    editChapters();
}

void QLRYchapterViewController::editChapters()
{
    // Stored while the preview still has its cursor, before the editors open.
    saveSelection();
    for (const std::shared_ptr<QLRYchapter> &chapter : selectedChapters())
        openChapterEditor(chapter);
}

void QLRYchapterViewController::wordCount()
{
    const qlry::Alert alert = ChapterExport::wordCountAlert(ChapterExport::selectedWordCount(selectedChapters()));
    qlry::presentAlert(alert.title, alert.message, alert.button, QString(), alert.style);
}

void QLRYchapterViewController::exportChapters()
{
    // The window and the document may be missing; the handler then gets a null parent or an empty
    // name.
    if (exportHandler())
        exportHandler()(m_textView ? m_textView->window() : nullptr, owningDoc() ? owningDoc()->displayName() : QString(),
                        selectedChapters());
}

void QLRYchapterViewController::wordFrequency()
{
    if (!wordFrequencyHandler())
        return;
    QList<std::shared_ptr<QLRYchapter>> chapters = selectedChapters();
    QString subject;
    if (chapters.isEmpty()) {
        // With nothing selected, the chapters the list arranges at present are taken, so those
        // filtered out are not counted.
        for (const Value &entry : arrayController()->arrangedObjects())
            if (auto chapter = entry.as<QLRYchapter>())
                chapters.append(chapter);
        subject = QCoreApplication::translate("Quillory", "All Chapters");
    } else if (chapters.size() == 1) {
        subject = chapterName(chapters.first());
    } else {
        // Three selected chapters give "3 Chapters" as the subject.
        subject = QCoreApplication::translate("Quillory", "%1 Chapters").arg(chapters.size());
    }
    QStringList texts;
    QList<std::weak_ptr<QLRYchapter>> searched;
    for (const std::shared_ptr<QLRYchapter> &chapter : chapters) {
        // A chapter without text still adds an empty string, which keeps texts in step with
        // searched.
        texts.append(chapter->text() ? chapter->text()->string() : QString());
        searched.append(chapter);
    }
    // The handler may keep the callback longer than this controller or the chapters live. The
    // QPointer turns null with the controller, and the weak references do not keep removed
    // chapters alive.
    QPointer<QLRYchapterViewController> self(this);
    wordFrequencyHandler()(m_textView->window(), texts, subject, [self, searched](const QString &word) {
        if (self)
            self->findWord(word, searched);
    });
}

void QLRYchapterViewController::fullScreen()
{
    const FullScreenHooks &hooks = fullScreenHooks();
    // isActive is optional: without it, full screen counts as not active.
    if (!hooks.open || !m_shownText || !m_lastSelectedChapter || (hooks.isActive && hooks.isActive()))
        return;
    const QTextCursor c = m_textView->textCursor();
    // The cursor gives start and end, a TextRange takes location and length: a selection from 5 to
    // 12 is passed as {5, 7}.
    const qlry::TextRange selection{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    QPointer<QLRYchapterViewController> self(this);
    // Held weakly, so a full screen session left open does not keep the storage alive through this
    // callback.
    const std::weak_ptr<ZWWordCountingTextStorage> shown = m_shownText;
    hooks.open(owningDoc(), m_lastSelectedChapter, selection, [self, shown](qlry::TextRange range) {
        // Back into the preview, when it still shows that chapter and the range fits its text.
        const auto text = shown.lock();
        // The sum is made in 64 bits so that it cannot overflow an int. In a text of 100
        // characters, the range {95, 10} ends at 105 and is dropped rather than cut.
        if (!self || !text || self->m_shownText != text || qint64(range.location) + range.length > text->length())
            return;
        QTextCursor back(self->m_textView->document());
        back.setPosition(range.location);
        back.setPosition(range.end(), QTextCursor::KeepAnchor);
        self->m_textView->setTextCursor(back);
        self->m_textView->ensureCursorVisible();
        if (QWidget *window = self->m_textView->window()) {
            window->activateWindow();
            self->m_textView->setFocus(Qt::OtherFocusReason);
        }
    });
}

// Finds the next occurrence of the word after the preview's selection and selects it, going
// through the given chapters in a circle. Because each hit becomes the selection, calling it again
// with the same word moves on to the next one. It returns false when no chapter yields a hit that
// can be shown.
bool QLRYchapterViewController::findWord(const QString &word, const QList<std::weak_ptr<QLRYchapter>> &chapters)
{
    auto select = [this](qlry::TextRange range) {
        QTextCursor cursor(m_textView->document());
        cursor.setPosition(range.location);
        cursor.setPosition(range.end(), QTextCursor::KeepAnchor);
        m_textView->setTextCursor(cursor);
        m_textView->ensureCursorVisible();
    };
    // The rest of the chapter shown first.
    int shown = -1;
    for (int i = 0; i < chapters.size(); ++i)
        if (chapters.at(i).lock() == m_lastSelectedChapter)
            shown = i;
    // An empty list means searching just the shown text, and then just from the selection onwards,
    // since the loop below has nothing to go round.
    if (m_shownText && (shown >= 0 || chapters.isEmpty())) {
        const int from = m_textView->textCursor().selectionEnd();
        const qlry::TextRange found = QLRYwordFrequency::findWord(m_shownText->string(), word, from);
        // A hit before the selection's end is not taken here; the loop comes back to the shown
        // chapter last and searches it from its start.
        if (!found.isNotFound() && found.location >= from) {
            select(found);
            return true;
        }
    }
    // Then the chapters after it, round to the shown one again, each from its start.
    const int first = shown + 1;
    // With four chapters and the shown one at index 2, first is 3 and the order is 3, 0, 1, 2.
    // When the shown chapter is not among them, shown is -1 and the order is 0, 1, 2, 3. An empty
    // list skips the loop, so the modulo never divides by zero.
    for (int k = 0; k < chapters.size(); ++k) {
        // A chapter that no longer exists locks to null and is passed over.
        const std::shared_ptr<QLRYchapter> chapter = chapters.at((first + k) % chapters.size()).lock();
        if (!chapter || !chapter->text())
            continue;
        const qlry::TextRange found = QLRYwordFrequency::findWord(chapter->text()->string(), word, 0);
        if (found.isNotFound())
            continue;
        if (chapter != m_lastSelectedChapter) {
            const qlry::ValueList &rows = arrayController()->arrangedObjects();
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&](const Value &entry) { return entry.as<QLRYchapter>() == chapter; });
            if (row == rows.end())
                continue; // not in the list as it is filtered now
            // Selecting the row is what moves the preview, by way of selectionDidChange and
            // loadSelectedChapter.
            arrayController()->setSelectionIndexes({int(row - rows.begin())});
        }
        // The found range counts in this chapter's text. If the preview did not move there, the
        // range would mark unrelated characters, so the search goes on instead.
        if (m_lastSelectedChapter != chapter || !m_shownText)
            continue;
        select(found);
        return true;
    }
    return false;
}

void QLRYchapterViewController::addToSceneNamed(const qlry::ObjectRef &scene)
{
    if (!scene)
        return;
    // A scene has one chapter: each selected one in turn, so the last one stays.
    for (const std::shared_ptr<QLRYchapter> &chapter : selectedChapters())
        scene->setValueForKey(Value(chapter), QStringLiteral("chapterForScene"));
}

// The commands that need a handler are claimed only while it is set, and performCommand tests the
// same conditions, so the two agree on who handles a command.
bool QLRYchapterViewController::respondsToCommand(const QString &command) const
{
    // Text status goes to the preview's own text tools.
    if (command == Cmd::editChapters || command == Cmd::wordCount)
        return true;
    if (command == Cmd::exportChapters)
        return hasExportHandler();
    if (command == Cmd::wordFrequency)
        return bool(wordFrequencyHandler());
    if (command == Cmd::fullScreen)
        return bool(fullScreenHooks().open);
    return QLRYsceneMenusViewController::respondsToCommand(command);
}

bool QLRYchapterViewController::performCommand(const QString &command, const QVariant &argument)
{
    if (command == Cmd::editChapters)
        editChapters();
    else if (command == Cmd::wordCount)
        wordCount();
    else if (command == Cmd::exportChapters && hasExportHandler())
        exportChapters();
    else if (command == Cmd::wordFrequency && wordFrequencyHandler())
        wordFrequency();
    else if (command == Cmd::fullScreen && fullScreenHooks().open)
        fullScreen();
    else
        return QLRYsceneMenusViewController::performCommand(command, argument);
    return true;
}

bool QLRYchapterViewController::validateCommand(const QString &command, qlry::CommandState &state)
{
    // Chapters open only in a chapter editor: without one, there is nothing to open them in.
    if (command == Cmd::editItems || command == Cmd::editChapters) {
        // Overrides the base class's answer for editItems too, as editItems opens chapter editors
        // here.
        state.enabled = hasChapterEditorFactory() && !selectedChapters().isEmpty();
        return true;
    }
    if (command == Cmd::fullScreen) {
        const FullScreenHooks &hooks = fullScreenHooks();
        // Mirrors the checks at the start of fullScreen, so the command is disabled when nothing
        // is shown or a full screen session is already active.
        state.enabled = hooks.open && m_shownText && !(hooks.isActive && hooks.isActive());
        return true;
    }
    return QLRYsceneMenusViewController::validateCommand(command, state);
}

void QLRYchapterViewController::selectionDidChange()
{
    // This first stores the cursor of the chapter being left, which the view still holds at this
    // point, and then moves the preview.
    loadSelectedChapter();
    QLRYsceneMenusViewController::selectionDidChange();
}

void QLRYchapterViewController::refreshView(const QString &searchText)
{
    QLRYsceneMenusViewController::refreshView(searchText);
    // The base class runs first because the search text can change which chapters are listed and
    // selected; the preview then follows the result.
    loadSelectedChapter();
    restoreSelection();
    updateStatusBar();
}

void QLRYchapterViewController::saveViewState()
{
    // The preview's cursor is saved along with the view state, as no selection change may come
    // later to save it.
    saveSelection();
    QLRYsceneMenusViewController::saveViewState();
}
