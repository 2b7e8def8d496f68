#pragma once

#include <QList>
#include <QString>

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

    // Asks for a file and a format, then writes the joined text of the chapters there. A
    // failed write is shown in an alert ("Export failed", with the reason). Answers the path
    // written; an empty string when cancelled or failed.
    static QString runExport(QWidget *parent, const QList<std::shared_ptr<QLRYchapter>> &chapters);

    // The save panel: not the platform's own dialog (it could not carry the accessory),
    // allowing the types "rtf", "docx" and "txt" in that order, with the accessory of three
    // format buttons below, "Rich Text Format" checked. The suffix added to a bare name follows
    // the checked format.
    static std::unique_ptr<QFileDialog> makeSavePanel(QWidget *parent);
    // The title of the checked format button of a panel from makeSavePanel; empty when none is.
    static QString selectedFormatTitle(const QFileDialog &panel);
    // Checks the format button of a title; answers whether the panel has one.
    static bool selectFormatTitle(QFileDialog &panel, const QString &title);

    // The part after the panel: writes for a format title and the panel's path. An unknown
    // title writes nothing (and is logged); a failed write is presented.
    static QString exportChapters(const QList<std::shared_ptr<QLRYchapter>> &chapters, const QString &formatTitle,
                                  const QString &panelPath);

    // Answers instead of showing the panel (tests); an empty path cancels.
    static void setPanelAnswerForTesting(std::optional<PanelAnswer> answer);
};
