#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QLRYchapter;
class QWidget;

// The chapter list's export command in the windows: a save panel with the format accessory,
// then the export of the selected chapters into the one file chosen. What is written, and
// where, is ChapterExport's (src/model/export).
class QLRYchapterExport
{
public:
    // What a panel answered: the path and the checked format's title. An empty path cancels.
    struct PanelAnswer
    {
        QString path;
        QString formatTitle;
    };

    // Asks for a file and a format, then writes the joined text of the chapters there. The
    // panel proposes a name made of the project's and the chapter's, in the folder and the
    // format used last. When the file that will be written (its extension follows the format)
    // exists, the writer is asked before it is replaced, and a "Cancel" goes back to the panel.
    // A written file is told about (where it went); a failed write is shown in an alert
    // ("Export failed", with the reason). Answers the path written; an empty string when
    // cancelled or failed.
    static QString runExport(QWidget *parent, const QString &projectName,
                             const QList<std::shared_ptr<QLRYchapter>> &chapters);

    // "<project> - <chapter>.<extension>" for one chapter, "<project>.<extension>" for more,
    // with the characters a file name cannot hold replaced.
    static QString proposedFileName(const QString &projectName, const QList<std::shared_ptr<QLRYchapter>> &chapters,
                                    const QString &formatTitle);

    // The save panel: not the platform's own dialog (it could not carry the accessory),
    // allowing the types "rtf", "docx" and "txt" in that order, with the accessory of three
    // format buttons below, "Rich Text Format" checked. The suffix added to a bare name follows
    // the checked format.
    // The panel does not ask about replacing a file itself: the name typed is not always the
    // one written (an extension the format changes). A name with an export extension changes
    // it when another format is checked.
    static std::unique_ptr<QFileDialog> makeSavePanel(QWidget *parent);
    // The title of the checked format button of a panel from makeSavePanel; empty when none is.
    static QString selectedFormatTitle(const QFileDialog &panel);
    // Checks the format button of a title; answers whether the panel has one.
    static bool selectFormatTitle(QFileDialog &panel, const QString &title);

    // The part after the panel and the replace question: writes for a format title and the
    // panel's path, tells where the file went and remembers the format and the folder for the
    // next export. An unknown title writes nothing (and is logged); a failed write is presented.
    static QString exportChapters(const QList<std::shared_ptr<QLRYchapter>> &chapters, const QString &formatTitle,
                                  const QString &panelPath);

    // "“Book.docx” already exists. Do you want to replace it?" with Replace and Cancel.
    static bool confirmReplace(QWidget *parent, const QString &path);

    // Answers instead of showing the panel (tests); an empty path cancels.
    static void setPanelAnswerForTesting(std::optional<PanelAnswer> answer);
    // Answers the replace question (tests; true: Replace); the questions asked are kept.
    static void setReplaceAnswerForTesting(std::optional<bool> answer);
    static QStringList replaceQuestionsAsked();

    // The defaults keys of what the next export proposes.
    static inline const QString lastFormatKey = QStringLiteral("lastExportFormat");
    static inline const QString lastFolderKey = QStringLiteral("lastExportFolder");
};
