/*
 * Exercises the chapter export from the save panel to the written file and the alert that follows.
 * Some tests drive the real modal panel with PanelDriver, while others set a panel answer
 * beforehand, so that runExport() goes on without showing one. The answers, the alert presenter
 * and the defaults path are global state, which init() sets afresh before each test. The driver or
 * the answer has to be in place before runExport() is called, because that call returns only when
 * the export is over. Results are read from the returned path, the temporary directory, the
 * recorded alerts and the questions asked.
 */
#include "../model/export/exporttestsupport.h"

#include "print/qlrychapterexport.h"

#include "model/export/chapterexport.h"

#include "model/items/qlrychapter.h"

#include "platform/alertpresenter.h"
#include "platform/log.h"
#include "platform/rtf/rtfreader.h"
#include "platform/userdefaults.h"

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
    // Create the driver before the call that opens the panel: that call blocks in the panel's own
    // event loop, and the timer fires inside it. The action may run many times on one panel, so it
    // must bear being repeated.
    explicit PanelDriver(std::function<void(QFileDialog &)> action)
    {
        m_timer.setInterval(20);
        // The count lives in the lambda and goes up only on turns that find a visible file dialog,
        // so time spent before the panel opens is not charged. The connection ends with m_timer,
        // so the action is not called after the driver is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [action, turns = 0]() mutable {
            auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible())
                return;
            // At 20 ms a turn, 500 turns give the action about ten seconds before the panel is
            // rejected.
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
    // The titles keep the order in which findChildren() returns the buttons, and
    // panelCarriesTheFormats() compares that order too.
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
        // The test keeps a share of the presenter so that it can read the alerts after the export.
        // A new one for each test means that the counts start at zero.
        m_alerts = std::make_shared<RecordingAlertPresenter>();
        AlertPresenter::setInstance(m_alerts);
        // With no answer set, runExport() shows the real panel, which the tests using PanelDriver
        // need.
        QLRYchapterExport::setPanelAnswerForTesting(std::nullopt);
        QLRYchapterExport::setReplaceAnswerForTesting(std::nullopt);
        m_dir = std::make_unique<QTemporaryDir>();
        // The last folder and format used are remembered between exports. Defaults kept in a new
        // directory stop one test's choice from becoming the next test's proposal.
        UserDefaults::setStandardPath(m_dir->filePath(QStringLiteral("defaults.json")));
    }
    void cleanup()
    {
        // The presenter and the answers are global, so they are taken back here even when a test
        // has failed halfway.
        AlertPresenter::setInstance(nullptr);
        QLRYchapterExport::setPanelAnswerForTesting(std::nullopt);
        QLRYchapterExport::setReplaceAnswerForTesting(std::nullopt);
    }

    // Where the file went, as the writer is told.
    void toldWhere(const QString &path)
    {
        // Qt Test runs only slots without parameters, so this one is a helper and not a test of
        // its own. It expects exactly one alert since init(), so it suits a test with a single
        // successful export. A failed check leaves this helper only; the caller carries on.
        QCOMPARE(m_alerts->alerts.size(), 1);
        const Alert &alert = m_alerts->alerts.first();
        QCOMPARE(alert.title, QStringLiteral("Chapters Exported"));
        QVERIFY(alert.style == qlry::AlertStyle::Informational);
        QVERIFY2(alert.message.contains(QFileInfo(path).fileName()), qPrintable(alert.message));
        QCOMPARE(alert.informativeText, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    }

    void panelCarriesTheFormats()
    {
        // The panel is built but never shown here, so no driver is needed.
        const std::unique_ptr<QFileDialog> panel = QLRYchapterExport::makeSavePanel(nullptr);
        QCOMPARE(panel->acceptMode(), QFileDialog::AcceptSave);
        // A native dialog would have no Qt child widgets, and the radio buttons and the name field
        // could not be found in it.
        QVERIFY(panel->testOption(QFileDialog::DontUseNativeDialog));
        // One filter lists all three extensions, because the format is chosen with the radio
        // buttons and not with the filter.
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
        // An unknown title is refused with false, which lets a caller tell a misspelt title from a
        // selection made.
        QVERIFY(!QLRYchapterExport::selectFormatTitle(*panel, "PDF"));
    }

    // The whole command with the real panel: plain text chosen while the name says "rtf"
    // writes UTF-8 under the "txt" name.
    void exportThroughThePanel()
    {
        const SampleChapters sample;
        const QString typed = m_dir->filePath("Book.rtf");
        // The path is captured by value, so the action does not depend on the test's local
        // variable.
        const PanelDriver driver([typed](QFileDialog &panel) {
            QVERIFY(QLRYchapterExport::selectFormatTitle(panel, "Plain Text"));
            // Typed as the user would: selectFile() leaves a focused name field alone.
            auto *name = panel.findChild<QLineEdit *>("fileNameEdit");
            // A failed check returns from this lambda only. The panel stays open and the next turn
            // of the timer tries again, until the driver's limit rejects it.
            QVERIFY(name);
            name->setText(typed);
            // Accepting waits until the panel reports the typed path as its selection; otherwise
            // the next turn repeats the steps. QFileDialog::accept() is protected, so the call is
            // made through the public QDialog::accept(), and virtual dispatch still reaches the
            // file dialog's own version.
            if (panel.selectedFiles() == QStringList{typed})
                static_cast<QDialog &>(panel).accept(); // QFileDialog::accept, as the Save button
        });
        const QString written = QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), sample.chapters);
        QCOMPARE(written, m_dir->filePath("Book.txt"));
        QCOMPARE(QString::fromUtf8(readFile(written)), sample.joined);
        // The chosen format decides the extension: the typed "Book.rtf" became "Book.txt", and
        // nothing may be left under the typed name.
        QVERIFY(!QFile::exists(typed));
        toldWhere(written);
    }

    void cancellingWritesNothing()
    {
        const PanelDriver driver([](QFileDialog &panel) { panel.reject(); });
        QCOMPARE(QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), SampleChapters().chapters), QString());
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        // The defaults file lives in the same directory and may have been written by then, so it
        // is left out of the comparison.
        files.removeAll(QStringLiteral("defaults.json"));
        QCOMPARE(files, QStringList());
        QVERIFY(m_alerts->alerts.isEmpty());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("written"); // empty: nothing
        // Rich text keeps a name that ends in another format's extension, so "Book.txt" stays as
        // typed. Word replaces the extension instead: "Book.rtf" becomes "Book.docx" in the third
        // row.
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
        // A null path in the answer stands for a cancelled panel, so the row with an empty name
        // must not be joined to the directory, which would give a real path.
        QLRYchapterExport::setPanelAnswerForTesting(
                QLRYchapterExport::PanelAnswer{name.isEmpty() ? QString() : m_dir->filePath(name), title});
        // The capture has to exist before the export runs, or the message about the missing format
        // would go by unrecorded.
        LogCapture log;
        const QString path = QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), sample.chapters);
        QCOMPARE(path, written.isEmpty() ? QString() : m_dir->filePath(written));
        QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("defaults.json"));
        QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
        // This compares two truth values: the message must be there for the "PDF" row and absent
        // for the other four, the cancelled one included.
        QCOMPARE(log.lines().contains("No output format ?!?"), title == "PDF");
        if (written.isEmpty())
            QVERIFY(m_alerts->alerts.isEmpty());
        else
            toldWhere(path);
        // The rows that write nothing have the titles "PDF" and "Plain Text", so neither branch
        // below tries to read a file for them.
        if (title.isEmpty() || title.startsWith("Rich"))
            QCOMPARE(readRtf(readFile(path))->string(), sample.joined);
        else if (title.startsWith("Microsoft"))
            QCOMPARE(readWordBody(zipEntry(readFile(path), "word/document.xml")).text, sample.joined);
    }

    void failedWriteIsPresented()
    {
        // A directory that already bears the target name makes the write fail without any change
        // to permissions.
        const QString folder = m_dir->filePath("Book.rtf");
        QVERIFY(QDir().mkpath(folder));
        QLRYchapterExport::setPanelAnswerForTesting(QLRYchapterExport::PanelAnswer{folder, "Rich Text Format"});
        QCOMPARE(QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), SampleChapters().chapters), QString());
        // The name is taken, yet by a directory, so the user must not be asked about replacing it.
        QVERIFY(QLRYchapterExport::replaceQuestionsAsked().isEmpty());
        QCOMPARE(m_alerts->alerts.size(), 1);
        const Alert &alert = m_alerts->alerts.first();
        QCOMPARE(alert.title, QStringLiteral("Export failed"));
        QVERIFY(alert.style == qlry::AlertStyle::Warning);
        QCOMPARE(alert.button, QStringLiteral("OK"));
        QVERIFY2(alert.informativeText.contains(folder), qPrintable(alert.informativeText));
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Word under a name typed with ".doc": the question is about the .docx that would be
    // replaced, and only Replace writes over it.
    void replacingAsksAboutTheFileWritten_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("cancel") << false;
    }

    void replacingAsksAboutTheFileWritten()
    {
        QFETCH(bool, replace);
        const QString existing = m_dir->filePath("book.docx");
        {
            // The inner block closes the file, so its contents are on disk before the export looks
            // at it.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an older book");
        }
        QLRYchapterExport::setReplaceAnswerForTesting(replace);
        QLRYchapterExport::setPanelAnswerForTesting(
                QLRYchapterExport::PanelAnswer{m_dir->filePath("book.doc"), QStringLiteral("Microsoft Word")});
        const SampleChapters sample;
        const QString written = QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), sample.chapters);
        // The typed "book.doc" becomes "book.docx" for Word, and that is the name in the question.
        // Comparing the whole list also proves that it was asked once.
        QCOMPARE(QLRYchapterExport::replaceQuestionsAsked(),
                 QStringList{QStringLiteral("“book.docx” already exists. Do you want to replace it?")});
        QVERIFY(!QFile::exists(m_dir->filePath("book.doc")));
        if (replace) {
            QCOMPARE(written, existing);
            QCOMPARE(readWordBody(zipEntry(readFile(existing), "word/document.xml")).text, sample.joined);
            toldWhere(existing);
        } else {
            QCOMPARE(written, QString());
            // Comparing the bytes shows that the file was not emptied or rewritten before the
            // answer came.
            QCOMPARE(readFile(existing), QByteArray("an older book"));
            QVERIFY(m_alerts->alerts.isEmpty());
        }
    }

    // With the real panel: the panel itself does not ask about the name typed; our question
    // does, and Cancel goes back to the panel, proposing the name that would be written.
    void cancelledReplaceGoesBackToThePanel()
    {
        const QString existing = m_dir->filePath("book.docx");
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an older book");
        }
        QLRYchapterExport::setReplaceAnswerForTesting(false);
        // The driver acts on both panels, so this tells the first from the second. It is raised
        // before accept(), so that the next call of the action takes the other branch and reads
        // the name proposed again.
        int shown = 0;
        QString proposedAgain;
        const PanelDriver driver([&, typed = m_dir->filePath("book.doc")](QFileDialog &panel) {
            auto *name = panel.findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            if (shown == 0) {
                ++shown;
                QVERIFY(QLRYchapterExport::selectFormatTitle(panel, "Microsoft Word"));
                name->setText(typed);
                static_cast<QDialog &>(panel).accept();
            } else {
                proposedAgain = name->text();
                panel.reject();
            }
        });
        QCOMPARE(QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), SampleChapters().chapters), QString());
        // One question only: the second panel is rejected, so no further name has to be confirmed.
        QCOMPARE(QLRYchapterExport::replaceQuestionsAsked().size(), 1);
        QCOMPARE(proposedAgain, QStringLiteral("book.docx"));
        QCOMPARE(readFile(existing), QByteArray("an older book"));
    }

    void proposedFileNames_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QStringList>("chapters");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("one chapter") << "Novel" << QStringList{"Storm"} << "Microsoft Word" << "Novel - Storm.docx";
        QTest::newRow("several") << "Novel" << QStringList{"One", "Two"} << "Plain Text" << "Novel.txt";
        QTest::newRow("none") << "Novel" << QStringList{} << "Rich Text Format" << "Novel.rtf";
        QTest::newRow("no project name") << "" << QStringList{"Storm"} << "Rich Text Format" << "Storm.rtf";
        // The leading dot is dropped, while the colon and the backslash each become a hyphen:
        // ".Notes: 1\2" gives "Notes- 1-2". The empty title falls back to rtf, as it does in
        // answers().
        QTest::newRow("characters a name cannot hold") << ".Notes: 1\\2" << QStringList{} << "" << "Notes- 1-2.rtf";
    }

    void proposedFileNames()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, chapters);
        QFETCH(QString, title);
        QFETCH(QString, proposed);
        QList<std::shared_ptr<QLRYchapter>> items;
        for (const QString &name : chapters) {
            auto chapter = std::make_shared<QLRYchapter>();
            chapter->setValueForKey(name, QStringLiteral("name"));
            items.append(chapter);
        }
        QCOMPARE(QLRYchapterExport::proposedFileName(project, items, title), proposed);
    }

    // The next panel proposes the folder and the format of the last export, and a name made of
    // the project and the chapter.
    void nextPanelProposesWhatWasUsedLast()
    {
        // The first export takes a ready answer and leaves folder and format behind as the last
        // used. The answer is then cleared, since otherwise the second export would not show the
        // panel that is to be examined.
        QLRYchapterExport::setPanelAnswerForTesting(
                QLRYchapterExport::PanelAnswer{m_dir->filePath("first.rtf"), QStringLiteral("Plain Text")});
        QVERIFY(!QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), SampleChapters().chapters).isEmpty());
        QLRYchapterExport::setPanelAnswerForTesting(std::nullopt);

        auto storm = std::make_shared<QLRYchapter>();
        storm->setValueForKey(QStringLiteral("Storm"), QStringLiteral("name"));
        QString format, folder, name;
        const PanelDriver driver([&](QFileDialog &panel) {
            format = QLRYchapterExport::selectedFormatTitle(panel);
            folder = panel.directory().absolutePath();
            name = panel.findChild<QLineEdit *>("fileNameEdit")->text();
            panel.reject();
        });
        QCOMPARE(QLRYchapterExport::runExport(nullptr, QStringLiteral("Novel"), {storm}), QString());
        QCOMPARE(format, QStringLiteral("Plain Text"));
        // Both sides go through QDir, so that they are written alike before being compared.
        QCOMPARE(folder, QDir(m_dir->path()).absolutePath());
        QCOMPARE(name, QStringLiteral("Novel - Storm.txt"));
    }

private:
    std::shared_ptr<RecordingAlertPresenter> m_alerts;
    // Replaced by init(), which deletes the previous test's directory with its files; the last one
    // goes with the test object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(TestChapterExportPanel)
#include "tst_chapterexportpanel.moc"
