#pragma once

#include "projectwindow/qlryscenemenusviewcontroller.h"

#include "model/text/qlrypendingtypingattributes.h"

#include "platform/notificationcenter.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textrange.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QLRYchapter;
class QLRYitemFieldBinding;
class QTextEdit;
class QLRYstatusbarButton;
class ZWWordCountingTextStorage;

namespace qlry {
class TextStorageMirror;
class UndoManager;
} // namespace qlry

// The list of chapters: the scene menus, and a preview of the selected chapter's text that
// edits the chapter itself (it shows the chapter's own text storage, so an open chapter editor
// and the preview show each other's typing at once), with the characters, words and pages of
// that text in the status bar. Chapters open in chapter editors, and the selected chapters can
// be counted and exported.
class QLRYchapterViewController : public QLRYsceneMenusViewController
{
    Q_OBJECT
public:
    // Exports the chapters of the project (asks for a file and a format); the print layer
    // installs it, so that the lists do not link printing. Without one, export is not offered.
    using ExportHandler = std::function<void(QWidget *parent, const QString &projectName,
                                             const QList<std::shared_ptr<QLRYchapter>> &chapters)>;
    static void setExportHandler(ExportHandler handler);
    static bool hasExportHandler();
    // Gives the preview its text commands (quotes, clichés, status marks, paste and count,
    // case); the text utilities install it, so that the lists do not link the editor layer.
    using TextToolsInstaller =
        std::function<void(QTextEdit *view, qlry::TextStorageMirror *mirror, qlry::UndoManager *undoManager)>;
    static void setTextToolsInstaller(TextToolsInstaller installer);
    // Opens the word frequency window over the texts, above owner; find is called with a word
    // the writer asks to find. Without one, word frequency is not offered.
    using WordFrequencyHandler = std::function<void(QWidget *owner, const QStringList &texts, const QString &subject,
                                                    std::function<void(const QString &word)> find)>;
    static void setWordFrequencyHandler(WordFrequencyHandler handler);
    // Full screen lives in a layer above: it installs how the preview's chapter opens there
    // (from the preview's selection; leaving hands the selection back to the preview) and
    // whether one is showing (one at a time). Without it, full screen is not offered.
    struct FullScreenHooks
    {
        std::function<void(QLRYprojectDocument *document, const std::shared_ptr<QLRYchapter> &chapter,
                           qlry::TextRange selection, std::function<void(qlry::TextRange)> onLeave)>
                open;
        std::function<bool()> isActive;
    };
    static void setFullScreenHooks(FullScreenHooks hooks);

    QLRYchapterViewController(QLRYprojectDocument *document, const QString &layoutName, QObject *parent = nullptr);
    ~QLRYchapterViewController() override;

    QTextEdit *textView() const { return m_textView; }
    QLRYstatusbarButton *charsButton() const { return m_charsButton; }
    QLRYstatusbarButton *wordsButton() const { return m_wordsButton; }
    QLRYstatusbarButton *pagesButton() const { return m_pagesButton; }
    std::shared_ptr<QLRYchapter> lastSelectedChapter() const { return m_lastSelectedChapter; }
    // What text typed into an empty chapter gets (font and paragraph style); empty otherwise.
    qlry::Attributes typingAttributes() const { return m_pendingTyping.attributes(); }

    QWidget *printView() const override;
    QList<std::shared_ptr<QLRYchapter>> selectedChapters() const;
    // The name of the first selected chapter; empty when none is.
    QString selectedChapterName() const;
    // The defaults key of a chapter's preview selection.
    static QString selectionKeyForChapterName(const QString &name);

    void loadSelectedChapter();
    void saveSelection();
    // The chapter shown in the preview, in full screen.
    void fullScreen();
    void restoreSelection();
    void updateStatusBar();

    void editItems() override;
    void editChapters();
    void wordCount();
    void exportChapters();
    // The selected chapters, or every chapter of the list when none is selected.
    void wordFrequency();
    // Selects the next occurrence of the word (as word frequency counts words) in the preview:
    // after the selection in the chapter shown, then in the chapters that follow it among
    // chapters, whose list row it selects, and round to the start. False when none holds it.
    bool findWord(const QString &word, const QList<std::weak_ptr<QLRYchapter>> &chapters);

    // Sets the chapter as one of this list's scenes' chapter, for each selected one in turn.
    void addToSceneNamed(const qlry::ObjectRef &scene) override;

    bool respondsToCommand(const QString &command) const override;
    bool performCommand(const QString &command, const QVariant &argument) override;
    bool validateCommand(const QString &command, qlry::CommandState &state) override;
    void refreshView(const QString &searchText) override;
    void saveViewState() override;

protected:
    void awakeFromNib() override;
    void selectionDidChange() override;
    QString scenesKey() const override { return QStringLiteral("scenesInChapter"); }
    QString openAllScenesTitle() const override { return QStringLiteral("Open all scenes for this chapter"); }
    QString addSceneTitle() const override { return QStringLiteral("Add scene"); }

private:
    void saveSelectionOf(const std::shared_ptr<QLRYchapter> &chapter);
    void detachPreview();
    void textStatisticsChanged();

    QTextEdit *m_textView = nullptr;
    std::unique_ptr<qlry::TextStorageMirror> m_mirror;
    QLRYstatusbarButton *m_charsButton = nullptr;
    QLRYstatusbarButton *m_wordsButton = nullptr;
    QLRYstatusbarButton *m_pagesButton = nullptr;
    std::shared_ptr<QLRYchapter> m_lastSelectedChapter;
    std::shared_ptr<ZWWordCountingTextStorage> m_shownText;
    qlry::NotificationToken m_statisticsToken;
    std::unique_ptr<QLRYitemFieldBinding> m_textBinding;
    QLRYpendingTypingAttributes m_pendingTyping;
};
