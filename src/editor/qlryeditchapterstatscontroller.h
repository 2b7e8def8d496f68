#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QComboBox;
class QTextEdit;
class QLRYstatusbarButton;
class ZWWordCountingTextStorage;

// The status bar of a chapter editor: characters, words and the page the caret is on, each with
// the count of the selection, for the pane the writer is in; and the highlighter pop-up, which
// follows the selection with the text status of its first character ("No Value" without one).
class QLRYeditChapterStatsController : public QObject
{
    Q_OBJECT
public:
    QLRYeditChapterStatsController(QLRYstatusbarButton *chars, QLRYstatusbarButton *words, QLRYstatusbarButton *pages,
                                   QObject *parent = nullptr);

    void setText(std::shared_ptr<ZWWordCountingTextStorage> text) { m_text = std::move(text); }
    void setHighlighterPopup(QComboBox *popup) { m_highlighterPopup = popup; }

    // Brings the three titles and the highlighter up to date for the view's selection.
    void updateStatusBar(const QTextEdit *view);
    void updateHighlighterPopup(const QTextEdit *view);

private:
    QPointer<QLRYstatusbarButton> m_chars;
    QPointer<QLRYstatusbarButton> m_words;
    QPointer<QLRYstatusbarButton> m_pages;
    QPointer<QComboBox> m_highlighterPopup;
    std::shared_ptr<ZWWordCountingTextStorage> m_text;
};
