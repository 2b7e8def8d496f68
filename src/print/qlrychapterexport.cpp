#include "print/qlrychapterexport.h"

#include "ui_exportAccessory.h"

#include "model/export/chapterexport.h"

#include "platform/alertpresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QRadioButton>

namespace {

// The buttons carry the format title under this property: their visible text may be
// translated, or given an accelerator by the platform theme.
const char formatTitleProperty[] = "quilloryExportFormat";

std::optional<QLRYchapterExport::PanelAnswer> &panelAnswer()
{
    static std::optional<QLRYchapterExport::PanelAnswer> answer;
    return answer;
}

// The folder the last export went to, proposed by the next panel.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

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

// Writing a long book takes a moment.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

std::unique_ptr<QFileDialog> QLRYchapterExport::makeSavePanel(QWidget *parent)
{
    auto panel = std::make_unique<QFileDialog>(parent, tr("Export"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    QStringList patterns;
    for (const QString &type : ChapterExport::allowedFileTypes())
        patterns.append(QStringLiteral("*.") + type);
    panel->setNameFilter(tr("Exported chapters") + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                         + QLatin1Char(')'));
    panel->setDefaultSuffix(ChapterExport::extensionForFormat(ExportFormat::Rtf));
    panel->setDirectory(lastFolder().isEmpty() ? QDir::homePath() : lastFolder());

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
        QObject::connect(button, &QRadioButton::toggled, dialog, [dialog, suffix](bool on) {
            if (on)
                dialog->setDefaultSuffix(suffix);
        });
    }
    // The non-native dialog lays itself out in a grid; the accessory takes a row below it.
    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    else if (panel->layout())
        panel->layout()->addWidget(accessory);
    return panel;
}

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
            button->setChecked(true);
            return true;
        }
    return false;
}

QString QLRYchapterExport::runExport(QWidget *parent, const QList<std::shared_ptr<QLRYchapter>> &chapters)
{
    PanelAnswer answer;
    if (panelAnswer()) {
        answer = *panelAnswer();
    } else {
        std::unique_ptr<QFileDialog> panel = makeSavePanel(parent);
        panel->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        if (panel->exec() != QDialog::Accepted)
            return {};
        answer.path = panel->selectedFiles().value(0);
        answer.formatTitle = selectedFormatTitle(*panel);
    }
    if (answer.path.isEmpty())
        return {};
    return exportChapters(chapters, answer.formatTitle, answer.path);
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
        BusyCursor busy;
        written = ChapterExport::writeChapters(chapters, *format, path);
    }
    if (!written) {
        qlry::presentAlert(QStringLiteral("Export failed"), QStringLiteral("The chapters could not be exported."),
                           QStringLiteral("OK"), written.errorString());
        return {};
    }
    lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

void QLRYchapterExport::setPanelAnswerForTesting(std::optional<PanelAnswer> answer)
{
    panelAnswer() = std::move(answer);
}
