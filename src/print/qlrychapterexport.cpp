/*
 * Takes a chapter export from the save panel to the closing alert. runExport loops: it shows the
 * panel or takes a preset answer, works out the path that will be written, asks before an existing
 * file is replaced, and passes the answer to exportChapters. That one writes through ChapterExport
 * and, on success, stores the folder and the format in the user defaults, where the next run finds
 * them. Between the steps the format travels as its title, which the radio buttons carry as a
 * property. The preset answers and the questions asked are static, shared by all calls.
 */
#include "print/qlrychapterexport.h"
#include "print/qlrybusycursor.h"

#include "ui_exportAccessory.h"

#include "model/export/chapterexport.h"
#include "model/items/qlrychapter.h"

#include "platform/alertpresenter.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The buttons carry the format title under this property: their visible text may be
// translated, or given an accelerator by the platform theme.
const char formatTitleProperty[] = "quilloryExportFormat";

// Without a value the panel is shown. A value is not used up: it answers each later run until it
// is replaced or reset.
std::optional<QLRYchapterExport::PanelAnswer> &panelAnswer()
{
    static std::optional<QLRYchapterExport::PanelAnswer> answer;
    return answer;
}

std::optional<bool> &replaceAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

// Grows with each replace question, shown or answered by a preset, until
// setReplaceAnswerForTesting clears it.
QStringList &replaceQuestions()
{
    static QStringList questions;
    return questions;
}

qlry::UserDefaults &defaults()
{
    return qlry::UserDefaults::standard();
}

// The property tells the accessory's buttons from other radio buttons the dialog might hold.
QList<QRadioButton *> formatButtons(const QFileDialog &panel)
{
    QList<QRadioButton *> buttons;
    for (QRadioButton *button : panel.findChildren<QRadioButton *>())
        if (button->property(formatTitleProperty).isValid())
            buttons.append(button);
    return buttons;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

} // namespace

std::unique_ptr<QFileDialog> QLRYchapterExport::makeSavePanel(QWidget *parent)
{
    auto panel = std::make_unique<QFileDialog>(parent, tr("Export"));
    // The name field and the grid layout used below belong to Qt's own dialog; a native one would
    // not offer them.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const QString &type : ChapterExport::allowedFileTypes())
        patterns.append(QStringLiteral("*.") + type);
    // Qt reads the patterns from the brackets, separated by spaces, as in "(*.rtf *.docx *.txt)".
    panel->setNameFilter(tr("Exported chapters") + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                         + QLatin1Char(')'));
    // The button handlers below change the suffix only when a button is toggled, so the panel
    // needs one to start with.
    panel->setDefaultSuffix(ChapterExport::extensionForFormat(ExportFormat::Rtf));
    // The replace question is asked about the file that will be written, after the panel.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    const QString folder = defaults().objectForKey(QLRYchapterExport::lastFolderKey).toString();
    // A remembered folder that has since been removed gives way to the home folder.
    panel->setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());

    // The panel owns the accessory and, through it, the buttons; the ui object only points at them
    // and may go when this method ends.
    auto *accessory = new QWidget(panel.get());
    Ui::QLRYexportAccessory ui;
    ui.setupUi(accessory);
    const std::pair<QRadioButton *, ExportFormat> buttons[] = {{ui.richTextFormatButton, ExportFormat::Rtf},
                                                               {ui.microsoftWordButton, ExportFormat::Word},
                                                               {ui.plainTextButton, ExportFormat::PlainText}};
    QFileDialog *dialog = panel.get();
    for (const auto &[button, format] : buttons) {
        button->setProperty(formatTitleProperty, ChapterExport::titleForFormat(format));
        const QString suffix = ChapterExport::extensionForFormat(format);
        // The handler holds the bare pointer because the unique_ptr moves to the caller. The
        // dialog is also the connection's context, so the connection ends with it.
        QObject::connect(button, &QRadioButton::toggled, dialog, [dialog, suffix](bool on) {
            // Changing the format toggles two buttons, the old one off and the new one on; only
            // the second sets the suffix.
            if (!on)
                return;
            dialog->setDefaultSuffix(suffix);
            // A name with an export extension shows the one that will be written.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            const QString typed = name ? name->text() : QString();
            const qsizetype dot = typed.lastIndexOf(QLatin1Char('.'));
            // With Word checked, "Book.rtf" becomes "Book.docx", while "Vol.2" stays, as "2" is no
            // export extension. A dot in first place is not taken as the start of one. When the
            // name field is not found, the typed text is empty and the dot is -1, so the null
            // pointer is not used.
            if (dot > 0 && ChapterExport::allowedFileTypes().contains(typed.mid(dot + 1), Qt::CaseInsensitive))
                name->setText(typed.left(dot + 1) + suffix);
        });
    }
    // The non-native dialog lays itself out in a grid; the accessory takes a row below it.
    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    else if (panel->layout())
        panel->layout()->addWidget(accessory);
    return panel;
}

// An empty title matters to runExport: it matches no format, and the run ends without writing.
QString QLRYchapterExport::selectedFormatTitle(const QFileDialog &panel)
{
    for (const QRadioButton *button : formatButtons(panel))
        if (button->isChecked())
            return button->property(formatTitleProperty).toString();
    return {};
}

bool QLRYchapterExport::selectFormatTitle(QFileDialog &panel, const QString &title)
{
    for (QRadioButton *button : formatButtons(panel))
        if (button->property(formatTitleProperty).toString() == title) {
            // Checking a button that was off runs its toggled handler, so the default suffix
            // changes along with it.
            button->setChecked(true);
            return true;
        }
    return false;
}

QString QLRYchapterExport::proposedFileName(const QString &projectName,
                                            const QList<std::shared_ptr<QLRYchapter>> &chapters,
                                            const QString &formatTitle)
{
    QString name = projectName.trimmed();
    // A null chapter, or a name that is not a string, counts as no name, and the project's name
    // stands alone.
    const QString chapter = chapters.size() == 1 && chapters.first() && chapters.first()->name().isString()
            ? chapters.first()->name().toString().trimmed()
            : QString();
    if (!chapter.isEmpty())
        name = name.isEmpty() ? chapter : name + QStringLiteral(" - ") + chapter;
    if (name.isEmpty())
        name = tr("Chapters");
    // Project "Novel" with the chapter "Dawn: 1" becomes "Novel - Dawn- 1". Line breaks and tabs
    // are control characters and turn into hyphens too.
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    // A leading dot would hide the file.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A title that matches no format falls back to RTF here, whereas exportChapters refuses it.
    const ExportFormat format = ChapterExport::formatForTitle(formatTitle).value_or(ExportFormat::Rtf);
    return name + QLatin1Char('.') + ChapterExport::extensionForFormat(format);
}

bool QLRYchapterExport::confirmReplace(QWidget *parent, const QString &path)
{
    const QString question = tr("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName());
    // Recorded before the preset answer is looked at, so tests see the question even though no box
    // appears.
    replaceQuestions().append(question);
    if (replaceAnswer())
        return *replaceAnswer();
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Export"));
    box.setText(question);
    box.setInformativeText(tr("A file with that name already exists in “%1”. Replacing it will overwrite its contents.")
                                   .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    QPushButton *replace = box.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Return keeps the existing file; replacing it takes a deliberate click.
    box.setDefaultButton(cancel);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    // Compared by button, because "Replace" is a custom button with no standard result code.
    // Escape counts as Cancel and so answers false.
    return box.clickedButton() == replace;
}

QString QLRYchapterExport::runExport(QWidget *parent, const QString &projectName,
                                     const QList<std::shared_ptr<QLRYchapter>> &chapters)
{
    QString formatTitle = defaults().objectForKey(lastFormatKey).toString();
    // Covers both a first export, with nothing stored, and a stored title that no longer names a
    // format.
    if (!ChapterExport::formatForTitle(formatTitle))
        formatTitle = ChapterExport::titleForFormat(ExportFormat::Rtf);
    QString proposed = proposedFileName(projectName, chapters, formatTitle);
    // Goes round again only after a refused replacement; the other paths return.
    for (;;) {
        PanelAnswer answer;
        if (panelAnswer()) {
            answer = *panelAnswer();
        } else {
            std::unique_ptr<QFileDialog> panel = makeSavePanel(parent);
            selectFormatTitle(*panel, formatTitle);
            // On the first round this is a bare name and the panel keeps the folder it opened
            // with. After a refusal it is the full path, so the panel comes back in the folder
            // chosen before.
            if (QFileInfo(proposed).isAbsolute())
                panel->setDirectory(QFileInfo(proposed).absolutePath());
            panel->selectFile(QFileInfo(proposed).fileName());
            panel->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
            if (panel->exec() != QDialog::Accepted)
                return {};
            // With no file selected, value(0) gives an empty string, which is treated as a cancel
            // below.
            answer.path = panel->selectedFiles().value(0);
            answer.formatTitle = selectedFormatTitle(*panel);
        }
        if (answer.path.isEmpty())
            return {};
        const std::optional<ExportFormat> format = ChapterExport::formatForTitle(answer.formatTitle);
        if (!format)
            return {};
        // The question is about the file that will be written, whatever name was typed.
        const QString path = ChapterExport::exportPath(answer.path, *format);
        if (QFileInfo(path).isFile() && !confirmReplace(parent, path)) {
            // A preset answer would come back unchanged and be refused again without end, so the
            // refusal finishes the run.
            if (panelAnswer())
                return {};
            // The new panel starts from the format just chosen and the file just refused, so the
            // writer can change the name instead of starting over.
            formatTitle = answer.formatTitle;
            proposed = path;
            continue;
        }
        // The panel's own path is passed, not the one worked out above: exportChapters applies the
        // same step with the same format and so reaches the file that was asked about.
        return exportChapters(chapters, answer.formatTitle, answer.path);
    }
}

QString QLRYchapterExport::exportChapters(const QList<std::shared_ptr<QLRYchapter>> &chapters,
                                          const QString &formatTitle, const QString &panelPath)
{
    const std::optional<ExportFormat> format = ChapterExport::formatForTitle(formatTitle);
    if (!format)
        return {};
    const QString path = ChapterExport::exportPath(panelPath, *format);
    qlry::Result<void> written = qlry::Result<void>::success();
    {
        // The inner block ends the wait cursor before either alert opens; otherwise it would still
        // show while the writer has to click.
        QLRYbusyCursor busy;
        written = ChapterExport::writeChapters(chapters, *format, path);
    }
    if (!written) {
        qlry::presentAlert(QStringLiteral("Export failed"), QStringLiteral("The chapters could not be exported."),
                           QStringLiteral("OK"), written.errorString());
        // Returns before the defaults are set, so a failed export leaves the remembered folder and
        // format as they were.
        return {};
    }
    defaults().setObjectForKey(qlry::Value(QFileInfo(path).absolutePath()), lastFolderKey);
    defaults().setObjectForKey(qlry::Value(ChapterExport::titleForFormat(*format)), lastFormatKey);
    qlry::presentAlert(QStringLiteral("Chapters Exported"),
                       tr("The chapters were exported to “%1”.").arg(QFileInfo(path).fileName()), QStringLiteral("OK"),
                       QDir::toNativeSeparators(QFileInfo(path).absolutePath()), qlry::AlertStyle::Informational);
    return path;
}

void QLRYchapterExport::setPanelAnswerForTesting(std::optional<PanelAnswer> answer)
{
    panelAnswer() = std::move(answer);
}

// Clearing the list makes replaceQuestionsAsked cover only what was asked since this call. An
// empty optional brings the message box back.
void QLRYchapterExport::setReplaceAnswerForTesting(std::optional<bool> answer)
{
    replaceAnswer() = answer;
    replaceQuestions().clear();
}

QStringList QLRYchapterExport::replaceQuestionsAsked()
{
    return replaceQuestions();
}
