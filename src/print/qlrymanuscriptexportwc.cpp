/*
 * Runs the export sheet: the constructor fills the controls from the stored defaults and the
 * project, run() waits in the dialog, and Export calls exportManuscript(), which reads the
 * controls back, writes the book and stores the choices. The text of the file field is the source
 * of the path; exportPath() makes it absolute and gives it the format's extension, for the write
 * as well as for the save panel. m_written carries the result from exportManuscript() to run() and
 * stays empty when the sheet is cancelled.
 */
#include "print/qlrymanuscriptexportwc.h"

#include "ui_manuscriptExport.h"

#include "print/qlrybusycursor.h"
#include "print/qlrychapterexport.h"

#include "document/qlrymanuscriptsource.h"
#include "document/qlryprojectdocument.h"

#include "model/items/qlrychapter.h"

#include "platform/alertpresenter.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

QString translated(const QString &text)
{
    // The lookup takes its source text as UTF-8, so a title known only at run time is converted
    // first.
    return translated(text.toUtf8().constData());
}

qlry::UserDefaults &defaults()
{
    return qlry::UserDefaults::standard();
}

bool defaultFlag(const QString &key, bool fallback)
{
    const qlry::Value value = defaults().objectForKey(key);
    // A value that is missing or not a number gives the fallback, so a flag not stored yet is not
    // read as false.
    return value.isNumber() ? value.toBool() : fallback;
}

// The path with the format's extension: one of the export extensions is replaced, any other
// suffix kept ("Draft.v2" becomes "Draft.v2.epub").
QString withExtension(const QString &path, ManuscriptFormat format)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // left() keeps the dot, so only the letters after it are exchanged. The base name check treats
    // ".epub" alone as a name without an extension: it becomes ".epub.epub".
    if (!suffix.isEmpty() && !info.completeBaseName().isEmpty() && ManuscriptExport::formatForExtension(suffix))
        return path.left(path.size() - suffix.size()) + ManuscriptExport::extensionForFormat(format);
    return path + QLatin1Char('.') + ManuscriptExport::extensionForFormat(format);
}

} // namespace

QLRYmanuscriptExportWC::QLRYmanuscriptExportWC(QWidget *parent, QLRYprojectDocument &document,
                                               const QList<std::shared_ptr<QLRYchapter>> &selected)
    : m_window(new QDialog(parent)), m_ui(std::make_unique<Ui::QLRYmanuscriptExport>()), m_document(document),
      m_selected(selected)
{
    m_ui->setupUi(m_window);
    // Closing must not delete the dialog, whose controls are still reachable through m_ui; the
    // destructor deletes it.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    m_window->setWindowTitle(translated("Export Manuscript"));

    QPushButton *exportButton = m_ui->buttons->addButton(translated("Export"), QDialogButtonBox::AcceptRole);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setDefault(true);
    // Export closes the sheet only when the book was written.
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, [this] { exportManuscript(); });
    connect(m_ui->buttons, &QDialogButtonBox::rejected, m_window, &QDialog::reject);

    // The stored title is the untranslated one, so the remembered format survives a change of
    // language. Without a match the first entry stays current, as a combo box selects the first
    // item it gets.
    const std::optional<ManuscriptFormat> remembered =
            ManuscriptExport::formatForTitle(defaults().objectForKey(formatKey).toString());
    for (ManuscriptFormat format : ManuscriptExport::formats()) {
        // The item data carries the format, so selectedFormat() depends neither on the translated
        // title nor on the position.
        m_ui->formatPopUp->addItem(translated(ManuscriptExport::titleForFormat(format)), int(format));
        if (remembered == format)
            m_ui->formatPopUp->setCurrentIndex(m_ui->formatPopUp->count() - 1);
    }

    const qsizetype all = QLRYmanuscriptSource(m_document).chapters.size();
    m_ui->allChaptersButton->setText(translated("&All chapters (%1)").arg(all));
    m_ui->selectedChaptersButton->setEnabled(!m_selected.isEmpty());
    if (!m_selected.isEmpty())
        m_ui->selectedChaptersButton->setText(translated("&Selected chapters (%1)").arg(m_selected.size()));
    m_ui->allChaptersButton->setChecked(true);

    const QString author = ManuscriptExport::authorName();
    // Without an author name the writer learns where it is set.
    m_ui->titlePageCheckBox->setText(
            author.isEmpty() ? translated("&Title page: “%1” (no author name in the preferences)").arg(m_document.displayName())
                             : translated("&Title page: “%1” by %2").arg(m_document.displayName(), author));
    m_ui->titlePageCheckBox->setToolTip(translated("The project's name and the author name of the preferences."));
    m_ui->titlePageCheckBox->setChecked(defaultFlag(titlePageKey, true));

    // The second argument is the annotationsAsNotes value that exportManuscript() reads back. The
    // index set below relies on this order: 0 is left out, 1 is footnotes.
    m_ui->annotationsPopUp->addItem(translated("Left out"), false);
    m_ui->annotationsPopUp->addItem(translated("As footnotes"), true);
    m_ui->annotationsPopUp->setCurrentIndex(defaultFlag(notesKey, false) ? 1 : 0);

    QString folder = defaults().objectForKey(folderKey).toString();
    // A remembered folder may have been removed or renamed since; the home folder then takes its
    // place.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString name = QLRYchapterExport::proposedFileName(m_document.displayName(), {}, QString());
    // The proposed name loses what follows its last dot before the chosen extension is added. The
    // format pop-up must be filled by now, since selectedFormat() reads it.
    m_ui->fileField->setText(
            QDir(folder).absoluteFilePath(withExtension(QFileInfo(name).completeBaseName(), selectedFormat())));

    // Connected only after the controls are filled, so the initial values do not trigger these
    // handlers; the button's state is therefore set once by hand below.
    connect(m_ui->formatPopUp, &QComboBox::currentIndexChanged, this, [this] { formatChanged(); });
    connect(m_ui->fileField, &QLineEdit::textChanged, this, [this] { updateExportButton(); });
    connect(m_ui->chooseButton, &QPushButton::clicked, this, [this] { chooseFile(); });
    updateExportButton();
    m_ui->formatPopUp->setFocus();
}

QLRYmanuscriptExportWC::~QLRYmanuscriptExportWC()
{
    // A QPointer: if the parent widget was destroyed first and took the dialog with it, this is
    // null and the delete does nothing.
    delete m_window;
}

QString QLRYmanuscriptExportWC::run()
{
    // Cleared first, so that a cancelled run does not answer the path of an earlier one.
    // exportManuscript() sets it while exec() is still running.
    m_written.clear();
    m_window->exec();
    return m_written;
}

ManuscriptFormat QLRYmanuscriptExportWC::selectedFormat() const
{
    const QVariant format = m_ui->formatPopUp->currentData();
    // With no current entry the data is invalid and the first format is used, which needs
    // formats() not to be empty.
    return format.isValid() ? ManuscriptFormat(format.toInt()) : ManuscriptExport::formats().first();
}

QString QLRYmanuscriptExportWC::exportPath() const
{
    QString path = m_ui->fileField->text().trimmed();
    if (path.isEmpty())
        return {};
    // mid(1) drops the tilde and keeps the slash, so "~/Books/Draft" becomes the home path
    // followed by "/Books/Draft". A form such as "~name/Draft" is not expanded and counts as
    // relative below.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // A bare name goes into the folder the field proposed.
    if (QFileInfo(path).isRelative()) {
        QString folder = defaults().objectForKey(folderKey).toString();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        path = QDir(folder).absoluteFilePath(path);
    }
    // Tested before cleanPath(), which drops a trailing slash and would turn the folder "/books/"
    // into the file "/books.epub".
    if (path.endsWith(QLatin1Char('/')))
        return path; // a folder: the write fails and says so
    return withExtension(QDir::cleanPath(path), selectedFormat());
}

QList<std::shared_ptr<QLRYchapter>> QLRYmanuscriptExportWC::chaptersToExport() const
{
    QList<std::shared_ptr<QLRYchapter>> chapters = QLRYmanuscriptSource(m_document).chapters;
    if (!m_ui->selectedChaptersButton->isChecked() || m_selected.isEmpty())
        return chapters;
    QSet<QLRYchapter *> selected;
    for (const auto &chapter : m_selected)
        selected.insert(chapter.get());
    QList<std::shared_ptr<QLRYchapter>> chosen;
    // remove() answers true only while the chapter is still in the set, so what remains afterwards
    // is what the view lacks. With chapters 1, 2, 3 in the view and 3, 9, 1 selected, this loop
    // takes 1 and 3, and 9 follows below.
    for (const auto &chapter : chapters)
        if (selected.remove(chapter.get()))
            chosen.append(chapter);
    // Selected ones the Chapters view does not hold follow, as they were selected.
    for (const auto &chapter : m_selected)
        if (selected.contains(chapter.get()))
            chosen.append(chapter);
    return chosen;
}

bool QLRYmanuscriptExportWC::exportManuscript()
{
    const QString path = exportPath();
    if (path.isEmpty())
        return false;
    // The field shows the file that is written (its folder and extension).
    if (m_ui->fileField->text() != path)
        m_ui->fileField->setText(path);
    // Asked about the final path, after the extension was added, so the file the writer agrees to
    // replace is the one written.
    if (QFileInfo(path).isFile() && !QLRYchapterExport::confirmReplace(m_window, path))
        return false;

    ManuscriptExport::Options options;
    options.titlePage = m_ui->titlePageCheckBox->isChecked();
    options.annotationsAsNotes = m_ui->annotationsPopUp->currentData().toBool();
    const ManuscriptFormat format = selectedFormat();
    qlry::Result<void> written = qlry::Result<void>::success();
    {
        // The block ends the life of this object before either alert opens; the result is declared
        // outside so that it outlasts the block.
        QLRYbusyCursor busy;
        written = ManuscriptExport::writeManuscript(QLRYmanuscriptSource(m_document, chaptersToExport()), format,
                                                    path, options);
    }
    if (!written) {
        qlry::presentAlert(QStringLiteral("Export failed"), QStringLiteral("The manuscript could not be exported."),
                           QStringLiteral("OK"), written.errorString());
        return false;
    }

    // The choices are stored only after a successful write, so a failed try does not change what
    // the next export proposes. This folder is also where exportPath() puts a bare name.
    const QString folder = QFileInfo(path).absolutePath();
    defaults().setObjectForKey(qlry::Value(ManuscriptExport::titleForFormat(format)), formatKey);
    defaults().setObjectForKey(qlry::Value(folder), folderKey);
    defaults().setObjectForKey(qlry::Value(options.titlePage), titlePageKey);
    defaults().setObjectForKey(qlry::Value(options.annotationsAsNotes), notesKey);
    // Set before accept() ends the dialog's loop, because run() returns it right after. The
    // message comes last, when the sheet has already closed.
    m_written = path;
    m_window->accept();
    qlry::presentAlert(QStringLiteral("Manuscript Exported"),
                       translated("The manuscript was exported to “%1”.").arg(QFileInfo(path).fileName()),
                       QStringLiteral("OK"), QDir::toNativeSeparators(folder), qlry::AlertStyle::Informational);
    return true;
}

void QLRYmanuscriptExportWC::chooseFile()
{
    const ManuscriptFormat format = selectedFormat();
    const QString extension = ManuscriptExport::extensionForFormat(format);
    QFileDialog panel(m_window, translated("Export Manuscript"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    // Export asks before replacing the file it will write.
    panel.setOption(QFileDialog::DontConfirmOverwrite);
    // For the extension "epub" the filter ends in " (*.epub)"; the file dialog takes its pattern
    // from the brackets.
    panel.setNameFilter(translated(ManuscriptExport::titleForFormat(format)) + QStringLiteral(" (*.") + extension
                        + QLatin1Char(')'));
    panel.setDefaultSuffix(extension);
    const QFileInfo current(exportPath());
    // The panel opens in the folder of the field's path, or in the home folder when that one does
    // not exist.
    panel.setDirectory(current.absoluteDir().exists() ? current.absolutePath() : QDir::homePath());
    panel.selectFile(current.fileName());
    panel.setWindowModality(Qt::WindowModal);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    // Another export extension typed in the panel is exchanged for the chosen format's. The panel
    // only fills the field; the file is written by Export.
    m_ui->fileField->setText(withExtension(panel.selectedFiles().first(), format));
    m_ui->fileField->setFocus();
}

void QLRYmanuscriptExportWC::formatChanged()
{
    // A name with an export extension shows the one that will be written.
    const QString typed = m_ui->fileField->text();
    const QFileInfo info(typed);
    // "Draft.epub" follows the new format at once, while "Draft" and "Draft.v2" stay as typed and
    // get their extension in exportPath().
    if (!info.completeBaseName().isEmpty() && ManuscriptExport::formatForExtension(info.suffix()))
        m_ui->fileField->setText(withExtension(typed, selectedFormat()));
}

void QLRYmanuscriptExportWC::updateExportButton()
{
    // The button is added in code and is no member of the form, so it is found by the object name
    // given in the constructor. Spaces alone count as empty, as in exportPath().
    if (QPushButton *button = m_ui->buttons->findChild<QPushButton *>(QStringLiteral("exportButton")))
        button->setEnabled(!m_ui->fileField->text().trimmed().isEmpty());
}
