#pragma once

#include "platform/richtext/textrange.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <array>
#include <utility>
#include <vector>

class QTextBlock;
class QTextDocument;

namespace qlry {

// Underlines the misspelt words of a text document with a wavy red line. The underline is a
// format of each paragraph's layout (QTextLayout::formats, marked with MarkProperty), never a
// character format: the document's text and formats stay as they are, so nothing of it
// reaches a text storage, an undo stack or a saved file, and the document reports no change.
//
// Checking is incremental: an edit rechecks the paragraphs it touched at once (the word being
// typed is left alone until the writer moves on); a large change (a whole chapter loaded, a
// long paste, another language) is checked in slices of a few milliseconds on the event loop,
// the visible paragraphs first. Once a view has said what it shows (setVisibleRange), only
// paragraphs near it get marks; the others are checked ahead (their answers cached) and get
// theirs when they are shown. Formats of the layouts that are not its own are kept.
//
// The highlighter remembers a paragraph holds marks in a bit of the block's user state
// (MarkedState, StaleState); other users of the user state must keep those bits.
class SpellHighlighter : public QObject
{
    Q_OBJECT
public:
    static constexpr int MarkProperty = QTextFormat::UserProperty + 0x5200;
    static constexpr int MarkedState = 0x40000000;
    // The marks the paragraph holds may be those of an older text (it was checked far from
    // the view): its next check is a whole one.
    static constexpr int StaleState = 0x20000000;

    explicit SpellHighlighter(QTextDocument *document, QObject *parent = nullptr);
    // Takes its underlines away.
    ~SpellHighlighter() override;

    QTextDocument *document() const { return m_document; }

    // Off, no word is underlined (the existing underlines go at once).
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // An installed language tag; with none, nothing is flagged.
    void setLanguage(const QString &language);
    QString language() const { return m_language; }

    // Words always accepted (lower case, lookup form: see spell::wordsOfNames), as a
    // project's own names.
    void setKnownWords(const QSet<QString> &words);
    QSet<QString> knownWords() const { return m_knownWords; }

    // The characters a view shows; they are checked before the rest.
    void setVisibleRange(int from, int to);
    // Where the caret of the view is: leaving the word being typed checks it.
    void setCaretPosition(int position);

    // The underlined word at a position (also just after its last letter).
    bool isMisspeltWordAt(int position, TextRange *word = nullptr) const;
    // Every underlined word, in text order (near the view, once a view has said what it shows).
    QList<TextRange> misspeltWords() const;

    // Whether slices are still to run.
    bool isChecking() const { return m_sweeping || m_visiblePending; }
    // Runs one slice now; answers whether more remain.
    bool checkSlice();
    // Runs the slices until everything is checked.
    void finishChecking();
    // How long one slice may take, in microseconds (the default is 8 ms).
    void setSliceBudget(int microseconds) { m_sliceBudgetUs = microseconds; }

signals:
    // The last slice ran; everything is checked.
    void checkingFinished();

private:
    void contentsChanged(int position, int removed, int added);
    void recheckAll();
    void schedule(int from, int to);
    void scheduleSlice();
    // An edit inside one paragraph, relative to it: where, what it took away and added, and
    // where a word left by the caret now is (or -1).
    struct BlockEdit
    {
        int start = 0;
        int removed = 0;
        int added = 0;
        int alsoAt = -1;
    };
    void checkBlock(const QTextBlock &block, bool apply = true, const BlockEdit *edit = nullptr);
    template<typename Check>
    void checkChangedBlock(const QTextBlock &block, const BlockEdit &edit,
                           const std::array<std::pair<int, int>, 2> &spans, Check check);
    static void splitFormats(const QList<QTextLayout::FormatRange> &formats, QList<TextRange> &marks,
                             QList<QTextLayout::FormatRange> &others);
    void applyMarks(const QTextBlock &block, const QList<TextRange> &current, const QList<TextRange> &marks,
                    QList<QTextLayout::FormatRange> &kept);
    bool isNearView(const QTextBlock &block) const;
    void clearAll();
    void addDirty(const QTextBlock &block);
    void flush();
    int dirtyCharacters() const;
    bool isAccepted(QStringView word) const;
    bool isExempt(int start, int length) const;
    TextRange typingWord() const;
    void releaseTyping();

    QPointer<QTextDocument> m_document;
    bool m_enabled = true;
    QString m_language;
    QSet<QString> m_knownWords;
    QTextCharFormat m_format;
    QTimer m_timer;
    int m_sliceBudgetUs = 8000;
    bool m_inEditedBlocks = false; // checking the paragraphs of the change being announced

    bool m_sweeping = false;
    QTextCursor m_sweepFrom;
    QTextCursor m_sweepTo;
    bool m_visiblePending = false;
    int m_visibleFrom = 0;
    int m_visibleTo = 0;
    bool m_visibleKnown = false; // no view told what it shows: every paragraph counts as shown

    int m_blockCount = 0;
    bool m_typing = false;
    QTextCursor m_typingAt;

    // Paragraphs whose marks changed and still need a new layout, in text order.
    std::vector<std::pair<int, int>> m_dirty;
    quint64 m_generation = 0;
};

} // namespace qlry
