#include "../model/export/exporttestsupport.h"

#include "print/qlrychapterexport.h"

#include "model/export/chapterexport.h"

#include "platform/alertpresenter.h"
#include "platform/log.h"
#include "platform/rtf/rtfreader.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace qlry;
using namespace exporttest;

namespace {

// Acts on the export panel while it is shown modally, at every turn of its event loop until
// it closes (a panel it cannot close in some hundred turns is cancelled, so that a broken
// test fails instead of hanging).
class PanelDriver
{
public:
    explicit PanelDriver(std::function<void(QFileDialog &)> action)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [action, turns = 0]() mutable {
            auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible())
                return;
            if (++turns > 500)
                panel->reject();
            else
                action(*panel);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

QStringList radioTitles(const QFileDialog &panel)
{
    QStringList titles;
    for (const QRadioButton *button : panel.findChildren<QRadioButton *>())
        titles.append(button->text());
    return titles;
}

} // namespace

class TestChapterExportPanel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_alerts = std::make_shared<RecordingAlertPresenter>();
        AlertPresenter::setInstance(m_alerts);
        QLRYchapterExport::setPanelAnswerForTesting(std::nullopt);
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        AlertPresenter::setInstance(nullptr);
        QLRYchapterExport::setPanelAnswerForTesting(std::nullopt);
    }

    void panelCarriesTheFormats()
    {
        const std::unique_ptr<QFileDialog> panel = QLRYchapterExport::makeSavePanel(nullptr);
        QCOMPARE(panel->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(panel->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(panel->nameFilters().size(), 1);
        QVERIFY2(panel->nameFilters().first().endsWith("(*.rtf *.docx *.txt)"), qPrintable(panel->nameFilters().first()));
        QCOMPARE(radioTitles(*panel), (QStringList{"Rich Text Format", "Microsoft Word", "Plain Text"}));
        QVERIFY(panel->findChild<QGroupBox *>("exportFormatMatrix"));
        QCOMPARE(QLRYchapterExport::selectedFormatTitle(*panel), QStringLiteral("Rich Text Format"));
        QCOMPARE(panel->defaultSuffix(), QStringLiteral("rtf"));

        // A bare name gets the extension of the checked format.
        QVERIFY(QLRYchapterExport::selectFormatTitle(*panel, "Microsoft Word"));
        QCOMPARE(QLRYchapterExport::selectedFormatTitle(*panel), QStringLiteral("Microsoft Word"));
        QCOMPARE(panel->defaultSuffix(), QStringLiteral("docx"));
        QVERIFY(QLRYchapterExport::selectFormatTitle(*panel, "Plain Text"));
        QCOMPARE(panel->defaultSuffix(), QStringLiteral("txt"));
        QVERIFY(!QLRYchapterExport::selectFormatTitle(*panel, "PDF"));
    }

    // The whole command with the real panel: plain text chosen while the name says "rtf"
    // writes UTF-8 under the "txt" name.
    void exportThroughThePanel()
    {
        const SampleChapters sample;
        const QString typed = m_dir->filePath("Book.rtf");
        const PanelDriver driver([typed](QFileDialog &panel) {
            QVERIFY(QLRYchapterExport::selectFormatTitle(panel, "Plain Text"));
            // Typed as the user would: selectFile() leaves a focused name field alone.
            auto *name = panel.findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText(typed);
            if (panel.selectedFiles() == QStringList{typed})
                static_cast<QDialog &>(panel).accept(); // QFileDialog::accept, as the Save button
        });
        const QString written = QLRYchapterExport::runExport(nullptr, sample.chapters);
        QCOMPARE(written, m_dir->filePath("Book.txt"));
        QCOMPARE(QString::fromUtf8(readFile(written)), sample.joined);
        QVERIFY(!QFile::exists(typed));
        QVERIFY(m_alerts->alerts.isEmpty());
    }

    void cancellingWritesNothing()
    {
        const PanelDriver driver([](QFileDialog &panel) { panel.reject(); });
        QCOMPARE(QLRYchapterExport::runExport(nullptr, SampleChapters().chapters), QString());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QVERIFY(m_alerts->alerts.isEmpty());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("written"); // empty: nothing
        QTest::newRow("rtf under a txt name") << "Book.txt" << "Rich Text Format" << "Book.txt";
        QTest::newRow("empty title is rtf") << "Book.rtf" << "" << "Book.rtf";
        QTest::newRow("word") << "Book.rtf" << "Microsoft Word" << "Book.docx";
        QTest::newRow("unknown title") << "Book.rtf" << "PDF" << "";
        QTest::newRow("cancelled") << "" << "Plain Text" << "";
    }

    void answers()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, written);
        const SampleChapters sample;
        QLRYchapterExport::setPanelAnswerForTesting(
                QLRYchapterExport::PanelAnswer{name.isEmpty() ? QString() : m_dir->filePath(name), title});
        LogCapture log;
        const QString path = QLRYchapterExport::runExport(nullptr, sample.chapters);
        QCOMPARE(path, written.isEmpty() ? QString() : m_dir->filePath(written));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), written.isEmpty() ? QStringList() : QStringList{written});
        QCOMPARE(log.lines().contains("No output format ?!?"), title == "PDF");
        QVERIFY(m_alerts->alerts.isEmpty());
        if (title.isEmpty() || title.startsWith("Rich"))
            QCOMPARE(readRtf(readFile(path))->string(), sample.joined);
        else if (title.startsWith("Microsoft"))
            QCOMPARE(readWordBody(zipEntry(readFile(path), "word/document.xml")).text, sample.joined);
    }

    void failedWriteIsPresented()
    {
        const QString folder = m_dir->filePath("Book.rtf");
        QVERIFY(QDir().mkpath(folder));
        QLRYchapterExport::setPanelAnswerForTesting(QLRYchapterExport::PanelAnswer{folder, "Rich Text Format"});
        QCOMPARE(QLRYchapterExport::runExport(nullptr, SampleChapters().chapters), QString());
        QCOMPARE(m_alerts->alerts.size(), 1);
        const Alert &alert = m_alerts->alerts.first();
        QCOMPARE(alert.title, QStringLiteral("Export failed"));
        QCOMPARE(alert.button, QStringLiteral("OK"));
        QVERIFY2(alert.informativeText.contains(folder), qPrintable(alert.informativeText));
        QVERIFY(QFileInfo(folder).isDir());
    }

private:
    std::shared_ptr<RecordingAlertPresenter> m_alerts;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestChapterExportPanel)
#include "tst_chapterexportpanel.moc"
