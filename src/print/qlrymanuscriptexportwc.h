#pragma once

#include "model/export/manuscriptexport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QDialog;
class QLRYchapter;
class QLRYprojectDocument;
class QWidget;

namespace Ui {
class QLRYmanuscriptExport;
}

// File › Export Manuscript…: a sheet on the project window with the book's choices (format,
// all chapters of the Chapters view or the selected ones, title page, annotations as notes)
// and the file to write, which Export writes as one book (ManuscriptExport, src/model/export).
// An existing file is replaced only after the writer agrees; a failed write is shown in an
// alert and leaves the sheet open for another try. The choices and the folder are remembered
// for the next export.
class QLRYmanuscriptExportWC : public QObject
{
    Q_OBJECT
public:
    // `selected`: the chapters selected in the chapter list in front, if any; they are offered
    // as "Selected chapters" and written in the Chapters view's order.
    QLRYmanuscriptExportWC(QWidget *parent, QLRYprojectDocument &document,
                           const QList<std::shared_ptr<QLRYchapter>> &selected);
    ~QLRYmanuscriptExportWC() override;

    // Shows the sheet, window-modal on the parent, until it is exported or cancelled; answers
    // the path written, or an empty string.
    QString run();

    QDialog *window() const { return m_window; }
    // The path Export writes: the field's, with the chosen format's extension.
    QString exportPath() const;
    ManuscriptFormat selectedFormat() const;
    // The chapters Export writes, in the Chapters view's order.
    QList<std::shared_ptr<QLRYchapter>> chaptersToExport() const;

    // Writes the book; on success remembers the choices and closes the sheet.
    bool exportManuscript();
    // The save panel for the field's file, with the format's extension.
    void chooseFile();

    // The defaults keys of what the next export proposes.
    static inline const QString formatKey = QStringLiteral("manuscriptExportFormat");
    static inline const QString folderKey = QStringLiteral("manuscriptExportFolder");
    static inline const QString titlePageKey = QStringLiteral("manuscriptExportTitlePage");
    static inline const QString notesKey = QStringLiteral("manuscriptExportNotes");

private:
    void formatChanged();
    void updateExportButton();

    QPointer<QDialog> m_window;
    std::unique_ptr<Ui::QLRYmanuscriptExport> m_ui;
    QLRYprojectDocument &m_document;
    QList<std::shared_ptr<QLRYchapter>> m_selected;
    QString m_written;
};
