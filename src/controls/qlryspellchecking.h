#pragma once

#include "controls/qlryprojectwords.h"
#include "document/qlryprojectdocument.h"
#include "platform/spell/spellhighlighter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <QTimer>

class QMenu;
class QPoint;

// Spell checking as the writer types, for one text view (a chapter pane, the chapter list's
// preview, full screen, a notes field): misspelt words of the document it shows get a wavy
// red underline that is never part of the text, the context menu offers corrections, Ignore
// Spelling and Add to Dictionary, and the view follows the settings live:
//  - "autoSpellCheck" turns the underlines on and off in every view at once;
//  - the language is the project's own choice ("<project name>.spellCheckLanguage") when it
//    has one, else "spellCheckLanguage", else the automatic one (see qlry::SpellChecker);
//  - the names of the project's items are never flagged.
//
// One call does it all: QLRYspellChecking::attach(view, project). Call it again after giving
// the view another document. The helper belongs to the view and goes with it. A view that
// builds a context menu of its own calls setProvidesContextMenu(false) and puts the spelling
// entries into its menu with addSpellingActionsToMenu.
class QLRYspellChecking : public QObject
{
    Q_OBJECT
public:
    static QLRYspellChecking *attach(QTextEdit *view, QLRYprojectDocument *project = nullptr);
    static QLRYspellChecking *forView(const QTextEdit *view);

    // The defaults keys.
    static QString languageKey();
    static QString projectLanguageKey(const QString &projectName);
    // The language text is checked in for a project (none: the writer's default).
    static QString languageForProject(const QLRYprojectDocument *project);
    // Sets a project's own language; an empty tag lets it follow the default again.
    static void setLanguageForProject(const QLRYprojectDocument *project, const QString &tag);
    // While spelling is checked, starts reading the dictionary of the language set for every
    // project, so that the first window need not wait for it.
    static void preloadDictionary();

    QTextEdit *view() const { return m_view; }
    qlry::SpellHighlighter *highlighter() const { return m_highlighter; }
    QString language() const;

    void setProvidesContextMenu(bool provides) { m_providesMenu = provides; }
    bool providesContextMenu() const { return m_providesMenu; }
    // The entries for the word under a point of the viewport, put before the menu's first
    // entry: up to six corrections (or "No Guesses Found"), "Ignore Spelling", "Add to
    // Dictionary" and a separator; nothing when that word is not underlined. Answers whether
    // it added any.
    bool addSpellingActionsToMenu(QMenu *menu, const QPoint &viewportPosition);
    // The "Spelling" submenu: "Check Spelling While Typing" and the languages.
    QMenu *spellingMenu(QWidget *parent);
    // The view's standard context menu with the spelling entries, as shown on a right click.
    QMenu *createContextMenu(const QPoint &viewportPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLRYspellChecking(QTextEdit *view, QLRYprojectDocument *project);
    void bindDocument();
    void applySettings();
    void updateVisibleRange();
    void defaultsChanged(const QString &key);

    QPointer<QTextEdit> m_view;
    QPointer<QLRYprojectDocument> m_project;
    QPointer<QLRYprojectWords> m_words;
    QPointer<qlry::SpellHighlighter> m_highlighter;
    QTimer m_visibleTimer;
    bool m_providesMenu = true;
};
