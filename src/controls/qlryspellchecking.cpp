/*
 * Ties a text view to a spelling highlighter and keeps the two in step. Settings live in the
 * defaults: the menu actions only write them, and the valueChanged signal brings them back through
 * defaultsChanged to applySettings, as does a change of the project's words. Scrolling, resizing
 * and showing the view start a timer that passes the visible part of the text to the highlighter,
 * while caret moves and loss of focus pass the caret. The context menu asks the highlighter for
 * the misspelt word under the pointer and the shared checker for corrections.
 */
#include "controls/qlryspellchecking.h"

#include "controls/qlryprojectwords.h"

#include "document/qlryprojectdocument.h"
#include "model/items/modelformat.h"

#include "platform/spell/spellchecker.h"
#include "platform/spell/spellhighlighter.h"
#include "platform/userdefaults.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using qlry::SpellChecker;
using qlry::Value;

namespace {

QString localized(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

Value defaultValue(const QString &key)
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(key);
}

void setDefaultValue(const Value &value, const QString &key)
{
    qlry::UserDefaultsController::shared()->values()->setValueForKey(value, key);
}

bool spellCheckingOn()
{
    // The setting is read anew on each call, so a caller gets the present state and nothing here
    // has to be kept up to date.
    const Value on = defaultValue(QStringLiteral("autoSpellCheck"));
    // Registered as on; a missing registration (a tool, a test) keeps it on too.
    return on.isNothing() || on.toBool();
}

constexpr int MaxSuggestions = 6;

} // namespace

QString QLRYspellChecking::languageKey()
{
    return QStringLiteral("spellCheckLanguage");
}

QString QLRYspellChecking::projectLanguageKey(const QString &projectName)
{
    // The key holds the project's display name, so a project called Harbour has its choice under
    // "Harbour.spellCheckLanguage".
    return QLRYformat(QStringLiteral("%@.spellCheckLanguage"), {projectName});
}

QString QLRYspellChecking::languageForProject(const QLRYprojectDocument *project)
{
    SpellChecker &checker = SpellChecker::shared();
    if (project) {
        const QString own = defaultValue(projectLanguageKey(project->displayName())).toString();
        // A project's choice counts only while the checker has that language. Otherwise the
        // general setting is used, passed through resolvedLanguage, and the stored choice stays as
        // it is.
        if (checker.hasLanguage(own))
            return own;
    }
    return checker.resolvedLanguage(defaultValue(languageKey()).toString());
}

void QLRYspellChecking::preloadDictionary()
{
    if (spellCheckingOn())
        SpellChecker::shared().preloadDictionary(languageForProject(nullptr));
}

void QLRYspellChecking::setLanguageForProject(const QLRYprojectDocument *project, const QString &tag)
{
    // Only the setting is written here. Open views are not told directly; their helpers listen to
    // the defaults.
    if (project)
        setDefaultValue(Value(tag), projectLanguageKey(project->displayName()));
    else
        setDefaultValue(Value(tag), languageKey());
}

QLRYspellChecking *QLRYspellChecking::forView(const QTextEdit *view)
{
    // Looks at direct children only, so a helper that belongs to a view nested inside this one is
    // not taken for its own.
    return view ? view->findChild<QLRYspellChecking *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Keeps a view at one helper: a second call returns the existing one after moving it to the
// project given and to the view's present document. Without a project, the helper keeps the one it
// has.
QLRYspellChecking *QLRYspellChecking::attach(QTextEdit *view, QLRYprojectDocument *project)
{
    if (!view)
        return nullptr;
    if (QLRYspellChecking *existing = forView(view)) {
        if (project && existing->m_project != project) {
            existing->m_project = project;
            existing->m_words = QLRYprojectWords::forDocument(project);
            connect(existing->m_words, &QLRYprojectWords::wordsChanged, existing, &QLRYspellChecking::applySettings);
        }
        existing->bindDocument();
        return existing;
    }
    return new QLRYspellChecking(view, project);
}

QLRYspellChecking::QLRYspellChecking(QTextEdit *view, QLRYprojectDocument *project)
    : QObject(view), m_view(view), m_project(project)
{
    m_visibleTimer.setSingleShot(true);
    // A zero interval waits for the event loop, so a burst of scroll and resize events ends in one
    // update, made after they have been handled.
    m_visibleTimer.setInterval(0);
    connect(&m_visibleTimer, &QTimer::timeout, this, &QLRYspellChecking::updateVisibleRange);
    if (m_project) {
        m_words = QLRYprojectWords::forDocument(m_project);
        connect(m_words, &QLRYprojectWords::wordsChanged, this, &QLRYspellChecking::applySettings);
    }
    connect(&qlry::UserDefaults::standard(), &qlry::UserDefaults::valueChanged, this,
            &QLRYspellChecking::defaultsChanged);
    // The overload without arguments is chosen on purpose: start(int) would take the scroll bar's
    // value as the timer's interval.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, &m_visibleTimer, qOverload<>(&QTimer::start));
    // Tells the highlighter where the writer is typing. The position -1, sent by eventFilter on
    // loss of focus, takes that back.
    connect(view, &QTextEdit::cursorPositionChanged, this, [this] {
        if (m_highlighter && m_view)
            m_highlighter->setCaretPosition(m_view->textCursor().position());
    });
    // Both objects are watched because their events differ: resize, show and context menu events
    // are handled at the viewport, the loss of focus at the view itself.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    bindDocument();
}

void QLRYspellChecking::bindDocument()
{
    if (!m_view)
        return;
    QTextDocument *document = m_view->document();
    // With the same document the highlighter stays, which makes repeated attach calls cheap. A
    // highlighter serves one document, so another document gets a new one, and with it the
    // settings and the visible range again.
    if (m_highlighter && m_highlighter->document() == document)
        return;
    delete m_highlighter;
    m_highlighter = new qlry::SpellHighlighter(document, this);
    applySettings();
    m_visibleTimer.start();
}

QString QLRYspellChecking::language() const
{
    return languageForProject(m_project);
}

void QLRYspellChecking::applySettings()
{
    if (!m_highlighter)
        return;
    // Language and known words go in before the switch, so a highlighter being turned on already
    // has both.
    m_highlighter->setLanguage(language());
    m_highlighter->setKnownWords(m_words ? m_words->words() : QSet<QString>());
    m_highlighter->setEnabled(spellCheckingOn());
}

void QLRYspellChecking::defaultsChanged(const QString &key)
{
    // The signal reports any key of the defaults, so the others are dropped here. The project's
    // key is built anew for each comparison and thus uses its present display name.
    if (key == QLatin1String("autoSpellCheck") || key == languageKey()
        || (m_project && key == projectLanguageKey(m_project->displayName())))
        applySettings();
}

void QLRYspellChecking::updateVisibleRange()
{
    if (!m_view || !m_highlighter)
        return;
    // cursorForPosition takes viewport coordinates, so the two corners give the first and last
    // visible text positions however far the view is scrolled.
    const QRect area = m_view->viewport()->rect();
    const int from = m_view->cursorForPosition(area.topLeft()).position();
    const int to = m_view->cursorForPosition(area.bottomRight()).position();
    m_highlighter->setVisibleRange(from, to);
}

bool QLRYspellChecking::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the view leaves the word being typed: it is checked now, not at the next visit.
    if (m_view && watched == m_view && event->type() == QEvent::FocusOut && m_highlighter)
        m_highlighter->setCaretPosition(-1);
    if (m_view && watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            // Left to the timer, so that the range is measured once the view has dealt with the
            // event itself.
            m_visibleTimer.start();
        } else if (event->type() == QEvent::ContextMenu && m_providesMenu
                   && m_view->contextMenuPolicy() == Qt::DefaultContextMenu) {
            // Reached only under the default menu policy, so a view that handles its menu by
            // another policy still gets the event.
            auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            QMenu *menu = createContextMenu(menuEvent->pos());
            // popup returns at once while the menu is still open, so the menu has to delete itself
            // when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(menuEvent->globalPos());
            // Stops the event here; passed on, it would make the text view open its own standard
            // menu as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The caller owns the menu returned; eventFilter meets this by letting it delete itself on
// closing.
QMenu *QLRYspellChecking::createContextMenu(const QPoint &viewportPosition)
{
    // The standard menu wants the point in document coordinates (for links).
    const QPoint documentPoint = viewportPosition
            + QPoint(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    QMenu *menu = m_view->createStandardContextMenu(documentPoint);
    // This call takes the viewport point, not the document point used above, because it looks the
    // word up with cursorForPosition.
    addSpellingActionsToMenu(menu, viewportPosition);
    menu->addSeparator();
    menu->addMenu(spellingMenu(menu));
    return menu;
}

bool QLRYspellChecking::addSpellingActionsToMenu(QMenu *menu, const QPoint &viewportPosition)
{
    if (!menu || !m_view || !m_highlighter || !m_highlighter->isEnabled())
        return false;
    const int position = m_view->cursorForPosition(viewportPosition).position();
    qlry::TextRange range;
    // Fills range with the word's place in the document, which the selection below and the
    // correction actions use.
    if (!m_highlighter->isMisspeltWordAt(position, &range))
        return false;
    QTextCursor selection(m_view->document());
    selection.setPosition(range.location);
    selection.setPosition(range.end(), QTextCursor::KeepAnchor);
    const QString word = selection.selectedText();
    const QString language = m_highlighter->language();
    // The new entries go in front of this action. In an empty menu it is null, and insertActions
    // then appends them.
    QAction *before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    QList<QAction *> added;

    const QStringList suggestions = SpellChecker::shared().suggestionsForWord(word, language, MaxSuggestions);
    for (const QString &suggestion : suggestions) {
        auto *action = new QAction(suggestion, menu);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        // In a read-only view the corrections can be read but not chosen.
        action->setEnabled(!m_view->isReadOnly());
        QPointer<QTextEdit> view = m_view;
        connect(action, &QAction::triggered, this, [view, range, word, suggestion] {
            if (!view)
                return;
            QTextCursor c(view->document());
            c.setPosition(range.location);
            c.setPosition(range.end(), QTextCursor::KeepAnchor);
            // The text may have changed while the menu was open.
            if (c.selectedText() != word)
                return;
            // Replaces the selected word, as insertText removes a selection first. With "teh" at
            // 10 to 13 and the correction "the", the caret ends at 13; had the text shifted
            // meanwhile, the comparison above would have stopped it.
            c.insertText(suggestion);
            view->setTextCursor(c);
        });
        added << action;
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(localized("No Guesses Found"), menu);
        none->setEnabled(false);
        added << none;
    }
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    added << separator;
    auto *ignore = new QAction(localized("Ignore Spelling"), menu);
    connect(ignore, &QAction::triggered, this, [word] { SpellChecker::shared().ignoreWord(word); });
    auto *learn = new QAction(localized("Add to Dictionary"), menu);
    connect(learn, &QAction::triggered, this,
            [word, language] { SpellChecker::shared().addWordToDictionary(word, language); });
    added << ignore << learn;
    // A closing separator is needed only when older entries follow the new ones.
    if (before) {
        auto *end = new QAction(menu);
        end->setSeparator(true);
        added << end;
    }
    menu->insertActions(before, added);
    return true;
}

// Ticks and languages are read while the menu is built and do not follow later changes, so build a
// new submenu for each showing, as createContextMenu does.
QMenu *QLRYspellChecking::spellingMenu(QWidget *parent)
{
    auto *menu = new QMenu(localized("Spelling"), parent);
    QAction *whileTyping = menu->addAction(localized("Check Spelling While Typing"));
    whileTyping->setCheckable(true);
    whileTyping->setChecked(spellCheckingOn());
    // Connected after setChecked, so that giving the entry its first state does not write the
    // setting.
    connect(whileTyping, &QAction::toggled, this,
            [](bool on) { setDefaultValue(Value(on), QStringLiteral("autoSpellCheck")); });

    const QList<SpellChecker::Language> languages = SpellChecker::shared().availableLanguages();
    if (languages.isEmpty()) {
        menu->addSeparator();
        menu->addAction(localized("No Dictionaries Installed"))->setEnabled(false);
        return menu;
    }
    menu->addSection(m_project ? localized("Language of This Project") : localized("Language"));
    // An action group is exclusive by default: choosing one language clears the tick of the one
    // before.
    auto *group = new QActionGroup(menu);
    // Reads the stored choice itself, not the language in effect, since the menu must tell an own
    // choice from a fallback.
    const QString own = m_project ? defaultValue(projectLanguageKey(m_project->displayName())).toString()
                                  : defaultValue(languageKey()).toString();
    const bool ownInstalled = SpellChecker::shared().hasLanguage(own);
    // Names what the default entry leads to: for a project the writer's general language, and
    // without a project the automatic one.
    const QString fallback = m_project ? SpellChecker::shared().resolvedLanguage(defaultValue(languageKey()).toString())
                                       : SpellChecker::shared().automaticLanguage();
    QAction *automatic = menu->addAction(
            localized("Default (%1)").arg(SpellChecker::displayNameForLanguage(fallback)));
    automatic->setCheckable(true);
    // A stored language that is not installed ticks this entry, because checking falls back in
    // that case too. With an installed choice, only the entry whose tag matches it is ticked.
    automatic->setChecked(!ownInstalled);
    group->addAction(automatic);
    QPointer<QLRYprojectDocument> project = m_project;
    connect(automatic, &QAction::triggered, this, [project] { setLanguageForProject(project, QString()); });
    for (const SpellChecker::Language &language : languages) {
        QAction *action = menu->addAction(language.displayName);
        action->setCheckable(true);
        action->setChecked(ownInstalled && language.tag == own);
        action->setData(language.tag);
        group->addAction(action);
        const QString tag = language.tag;
        connect(action, &QAction::triggered, this, [project, tag] { setLanguageForProject(project, tag); });
    }
    return menu;
}
