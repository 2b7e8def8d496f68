/*
 * Shows the figures for one text view's selection in three buttons and a combo box. Lengths, words
 * and statuses are read from the shared text, and the view supplies just the selection, so setText
 * and setHighlighterPopup have to come before the first useful update. A button, pop-up, view or
 * text that is absent is passed over.
 */
#include "editor/qlryeditchapterstatscontroller.h"

#include "controls/qlrystatusbarbutton.h"
#include "controls/qlrytextstatustitles.h"

#include "model/text/zwwordcountingtextstorage.h"

#include <QComboBox>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

QLRYeditChapterStatsController::QLRYeditChapterStatsController(QLRYstatusbarButton *chars, QLRYstatusbarButton *words,
                                                               QLRYstatusbarButton *pages, QObject *parent)
    : QObject(parent), m_chars(chars), m_words(words), m_pages(pages)
{
}

void QLRYeditChapterStatsController::updateStatusBar(const QTextEdit *view)
{
    const int length = m_text ? m_text->length() : 0;
    int location = 0;
    int selected = 0;
    if (view) {
        const QTextCursor cursor = view->textCursor();
        // Both ends are cut to the text's length: with 10 characters, a selection from 8 to 14
        // counts as location 8 and 2 selected.
        location = std::min(cursor.selectionStart(), length);
        selected = std::clamp(cursor.selectionEnd(), location, length) - location;
    }
    auto show = [](QLRYstatusbarButton *button, const QString &title) {
        if (button)
            button->setChangingTitle(title);
    };
    show(m_chars, QLRYtextStatusTitles::charactersTitle(length, selected));
    show(m_words, QLRYtextStatusTitles::wordsTitle(m_text.get(), location, selected));
    show(m_pages, QLRYtextStatusTitles::pagesTitle(length, location, selected));
    updateHighlighterPopup(view);
}

void QLRYeditChapterStatsController::updateHighlighterPopup(const QTextEdit *view)
{
    if (!m_highlighterPopup || !view || !m_text)
        return;
    const QTextCursor cursor = view->textCursor();
    // Set before the return below, so the pop-up is also switched off for a caret at the very end
    // of the text, where there is no character to read a status from.
    m_highlighterPopup->setEnabled(cursor.hasSelection());
    const int location = cursor.selectionStart();
    if (location < 0 || location >= m_text->length())
        return;
    const qlry::Value status = m_text->storedAttributeAtIndex(QLRYtextStatusAttribute, location);
    const QString name = status.isString() && !status.toString().isEmpty() ? status.toString() : QStringLiteral("No Value");
    // findData gives -1 for a status that is no longer in the list; that becomes 0, the "No Value"
    // entry.
    const int index = m_highlighterPopup->findData(name);
    m_highlighterPopup->setCurrentIndex(std::max(index, 0));
}
