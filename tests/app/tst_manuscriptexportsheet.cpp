// File › Export Manuscript… in a project window, as a writer uses it: the sheet on the window,
// a format picked with the keys, the file typed, the boxes clicked, Export; the book lands in
// the file with the chapters chosen, an existing file is replaced only when the writer agrees,
// and a failed write is reported, leaving what was there.

#include "apptestsupport.h"

#include "../model/export/exporttestsupport.h"

#include "mainwindowcontroller.h"
#include "qlrymessageboxalertpresenter.h"
#include "print/qlrymanuscriptexportwc.h"
#include "projectwindow/qlrychapterviewcontroller.h"
#include "projectwindow/qlryfilteringarraycontroller.h"
#include "projectwindow/qlryprojectwc.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlrykeynavtableview.h"

#include "model/export/manuscriptexport.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/rtf/rtfreader.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

using qlry::Value;

// Lets a ManuscriptFormat travel through QVariant, which test data columns and QFETCH need. The
// macro has to stand in the global namespace, before the first use of the type there.
Q_DECLARE_METATYPE(ManuscriptFormat)

namespace {

// Names and texts belong together by index. The first seven characters of the texts differ ("The
// har", "A storm", "They le"), and no name occurs in a text in the same case, so each can be
// searched for alone in an exported book.
const QStringList chapterNames = {QStringLiteral("Arrival"), QStringLiteral("Storm"), QStringLiteral("Departure")};
const QStringList chapterTexts = {QStringLiteral("The harbour was quiet before morning."),
                                  QStringLiteral("A storm came over the hills."),
                                  QStringLiteral("They left at dawn.")};

// Three chapters; the storm is annotated ("Thunder": "Louder here.").
QString writeBook(const AppTestEnvironment &env)
{
    // The file is called Harbour, and the sheet takes the book's title and the proposed file name
    // from it.
    auto document = std::make_shared<QLRYprojectDocument>();
    auto chapters = document->containerWithDisplayName(QStringLiteral("Chapters"));
    for (int i = 0; i < chapterNames.size(); ++i) {
        auto chapter = std::make_shared<QLRYchapter>();
        chapter->setValueForKey(chapterNames.at(i), QStringLiteral("name"));
        qlry::AttributedString text(chapterTexts.at(i));
        if (i == 1) {
            auto annotation = std::make_shared<QLRYannotation>();
            annotation->setName(QStringLiteral("Thunder"));
            annotation->setNotes(QStringLiteral("Louder here."));
            qlry::Attributes linked;
            linked.insert(qlry::TextAttribute::Link, Value(annotation));
            // Position 2 and length 5 cover the word "storm" in "A storm came over the hills.".
            // The annotation hangs on that word as the value of its link attribute.
            text.addAttributes(linked, qlry::TextRange{2, 5});
        }
        chapter->setText(ZWWordCountingTextStorage::make(text));
        chapters->insertObjectInObjectsAtIndex(Value(chapter), i);
    }
    const QString path = env.path(QStringLiteral("Harbour.quilloryproj"));
    const bool saved = document->saveTo(path, QLRYprojectDocument::projectType);
    document->close();
    return saved ? path : QString();
}

// The waits for a window that has not shown yet; each test ends with none.
QList<QPointer<QTimer>> &pendingWaits()
{
    // Shared by whenShown(), which adds and removes waits, and cleanup(), which looks for
    // leftovers. A QPointer turns null when its timer is deleted, so an entry never dangles.
    static QList<QPointer<QTimer>> waits;
    return waits;
}

// Runs the steps on the next modal window the predicate accepts, once it shows.
void whenShown(std::function<bool(QWidget *)> accepts, std::function<void(QWidget *)> steps)
{
    // A modal window keeps the call that opened it from returning, so the steps cannot simply
    // follow that call. The wait is set up beforehand, and its timer fires in the event loop that
    // runs while the window is open.
    auto *timer = new QTimer;
    timer->setInterval(10);
    pendingWaits().append(timer);
    // The functions are captured by value because they outlive this call. What the steps
    // themselves capture by reference has to live until the window has been answered.
    QObject::connect(timer, &QTimer::timeout, [timer, accepts, steps] {
        // Only the topmost modal window is looked at. With waits for a sheet and for a message box
        // running together, the predicate decides which of them answers.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !accepts(modal))
            return;
        // The wait ends before its steps run. The steps may open another modal window, and in that
        // window's event loop a running timer would fire again. The timer is executing this very
        // slot, so it is deleted later and not at once.
        pendingWaits().removeAll(timer);
        timer->stop();
        timer->deleteLater();
        // The steps usually close the window, which may delete it too; the pointer then reads null
        // in the check below.
        QPointer<QWidget> shown(modal);
        steps(modal);
        // A failed step closes what it left open, so that the test ends.
        if (QTest::currentTestFailed() && shown && shown->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(shown.data()))
                dialog->reject();
    });
    timer->start();
}

bool isSheet(QWidget *widget)
{
    return widget->objectName() == QLatin1String("manuscriptExportSheet");
}

bool isMessageBox(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) != nullptr;
}

// Finds a control by type and object name. The warning tells which one was missing, since the
// caller only gets a null pointer.
template<class T> T *child(QWidget *sheet, const char *name)
{
    T *widget = sheet->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no %s in the sheet", name);
    return widget;
}

QPushButton *exportButton(QWidget *sheet)
{
    return child<QPushButton>(sheet, "exportButton");
}

// The writer's choices on the sheet.
struct Choices
{
    // The tests fill these by position, as in Choices{format, selectedOnly, titlePage, notes,
    // path}, so the order of the fields matters: three neighbours are bool, and a swap would still
    // compile.
    ManuscriptFormat format = ManuscriptFormat::Epub;
    bool selectedOnly = false;
    bool titlePage = true;
    bool notes = false;
    QString path; // typed into the file field; empty: the field as proposed
};

// Picks the format with the keys (the format menu has the focus when the sheet opens), clicks
// what differs from what the sheet shows and types the file over the proposed one.
void choose(QWidget *sheet, const Choices &choices)
{
    auto *format = child<QComboBox>(sheet, "formatPopUp");
    sheet->activateWindow();
    // A failed check in here leaves only choose(). The steps that called it go on, and whenShown()
    // closes the window afterwards if it is still open.
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    QVERIFY(format);
    // (Offscreen, the keyboard focus can follow the activation a moment later.)
    QTRY_VERIFY(QApplication::focusWidget() == format);
    // Home selects the first entry, whatever the sheet proposed, so the number of Down keys equals
    // the format's index: the format at index 2 takes two.
    QTest::keyClick(format, Qt::Key_Home);
    for (qsizetype i = 0; i < ManuscriptExport::formats().indexOf(choices.format); ++i)
        QTest::keyClick(format, Qt::Key_Down);
    // The keys only reach the right entry if the menu lists the formats in the order of formats().
    // Comparing the title finds a difference here and not later in the exported file.
    QCOMPARE(format->currentText(), ManuscriptExport::titleForFormat(choices.format));
    if (choices.selectedOnly)
        QTest::mouseClick(child<QRadioButton>(sheet, "selectedChaptersButton"), Qt::LeftButton);
    auto *titlePage = child<QCheckBox>(sheet, "titlePageCheckBox");
    // A click toggles the box, and the sheet proposes what the last export used, so it is clicked
    // only when the two differ.
    if (titlePage->isChecked() != choices.titlePage)
        QTest::mouseClick(titlePage, Qt::LeftButton);
    auto *notes = child<QComboBox>(sheet, "annotationsPopUp");
    notes->setFocus(Qt::TabFocusReason);
    // The last entry exports the notes and the first leaves them out; neither depends on what was
    // selected before.
    QTest::keyClick(notes, choices.notes ? Qt::Key_End : Qt::Key_Home);
    if (!choices.path.isEmpty()) {
        auto *field = child<QLineEdit>(sheet, "fileField");
        field->setFocus(Qt::MouseFocusReason);
        // Selecting everything first makes the typed path replace the proposed one instead of
        // being inserted into it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, choices.path);
    }
}

} // namespace

// All tests share one application, one open book and one window, so what one export chose is what
// the next sheet proposes. A test first calls whenShown() with the steps for the sheet, then
// openSheet(), which returns once the sheet has closed, and then checks what the steps stored.
class TestManuscriptExportSheet : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class. The defaults and the book have to exist before the delegate
    // launches with the path.
    void initTestCase()
    {
        m_env = std::make_unique<AppTestEnvironment>();
        m_env->setDefault(QStringLiteral("tutorialHasRun"), true);
        m_env->setDefault(QStringLiteral("lastDocAtStartup"), false);
        // The author the title page names; the tests search the exported text for it.
        m_env->setDefault(QStringLiteral("authorName"), QStringLiteral("Ann Writer"));
        const QString path = writeBook(*m_env);
        QVERIFY(!path.isEmpty());
        m_delegate = std::make_unique<QLRYappDelegate>();
        m_delegate->applicationDidFinishLaunching({path});
        m_document = std::dynamic_pointer_cast<QLRYprojectDocument>(m_delegate->documentController()->documentForFile(path));
        QVERIFY(m_document);
        m_wc = dynamic_cast<QLRYprojectWC *>(m_document->wc().get());
        QVERIFY(m_wc);
        // The menu's own action, which openSheet() validates and triggers, so the tests take the
        // way a writer does.
        m_action = m_delegate->mainWindowController()->actionForCommand(qlry::Commands::ExportManuscript);
        QVERIFY(m_action);
        QCOMPARE(m_action->text(), QStringLiteral("Export &Manuscript…"));
    }

    void cleanupTestCase()
    {
        // The environment goes last, as the application and the document were set up inside it.
        m_delegate.reset();
        m_document.reset();
        m_env.reset();
    }

    // The recorded alerts live in the shared environment. Clearing them before each test and each
    // data row lets a test expect an exact number.
    void init() { m_env->alerts->alerts.clear(); }

    void cleanup()
    {
        // Noted before the list is emptied. The leftover timers are deleted before the check can
        // fail, so that they cannot answer a window of the next test.
        const bool waiting = !pendingWaits().isEmpty();
        for (const QPointer<QTimer> &timer : std::exchange(pendingWaits(), {}))
            delete timer.data();
        QVERIFY2(!waiting, "a window the test answers never showed");
    }

    // Each format through the sheet: the chapters chosen, in the Chapters view's order, the
    // title page and the notes as asked; the choices are what the next sheet proposes.
    void exportsEachFormat_data()
    {
        QTest::addColumn<ManuscriptFormat>("format");
        QTest::addColumn<bool>("selectedOnly");
        QTest::addColumn<bool>("titlePage");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("typed"); // the file name typed (the extension follows the format)
        QTest::addColumn<QString>("written");
        // A name without an extension gets that of the format: "Book" becomes "Book.epub".
        QTest::newRow("epub") << ManuscriptFormat::Epub << false << true << false << "Book" << "Book.epub";
        // The extension of another format is replaced, so "Book.epub" exported as OpenDocument is
        // written to "Book.odt".
        QTest::newRow("odt, notes") << ManuscriptFormat::OpenDocument << false << true << true << "Book.epub"
                                    << "Book.odt";
        // ".v2" belongs to no format and stays part of the name, with ".md" added behind it.
        QTest::newRow("md, selected") << ManuscriptFormat::Markdown << true << true << false << "Draft.v2"
                                      << "Draft.v2.md";
        QTest::newRow("rtf, no title page") << ManuscriptFormat::Rtf << false << false << false << "Book.rtf"
                                            << "Book.rtf";
        QTest::newRow("docx, selected, notes") << ManuscriptFormat::Word << true << true << true << "Book"
                                               << "Book.docx";
        QTest::newRow("txt, no title page, notes") << ManuscriptFormat::PlainText << false << false << true
                                                   << "Book.txt" << "Book.txt";
    }

    void exportsEachFormat()
    {
        QFETCH(ManuscriptFormat, format);
        QFETCH(bool, selectedOnly);
        QFETCH(bool, titlePage);
        QFETCH(bool, notes);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // Each row writes to its own folder, named after the row with commas turned into
        // underscores ("odt, notes" gives "odt_ notes"). The book therefore never exists
        // beforehand and no replace question comes up.
        const QString folder = m_env->path(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(','), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(folder));

        // The last chapter, then the first, selected in the chapter list in front.
        m_wc->switchToView(QStringLiteral("Chapters"));
        auto *list = qobject_cast<QLRYchapterViewController *>(m_wc->activeViewController());
        QVERIFY(list);
        // Selected out of order on purpose: the book has to follow the order of the view and not
        // that of the selection.
        list->arrayController()->setSelectionIndexes({2, 0});

        // The steps only store what they see, and the checks come after openSheet(). A failed
        // check inside the lambda would leave just the lambda and not the test.
        QWidget *parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        bool selectable = false;
        whenShown(isSheet, [&](QWidget *sheet) {
            parent = sheet->parentWidget();
            modality = sheet->windowModality();
            selectable = child<QRadioButton>(sheet, "selectedChaptersButton")->isEnabled();
            choose(sheet, Choices{format, selectedOnly, titlePage, notes, folder + QLatin1Char('/') + typed});
            QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
        });
        QVERIFY(openSheet());
        // The sheet belongs to the project window and blocks that window only.
        QCOMPARE(parent, m_wc->window());
        QCOMPARE(modality, Qt::WindowModal);
        QVERIFY(selectable);

        const QString path = folder + QLatin1Char('/') + written;
        // The alert names the file written and not the one typed, so it also shows the corrected
        // extension.
        QCOMPARE(alertMessages(*m_env->alerts),
                 QStringList{QStringLiteral("The manuscript was exported to “%1”.").arg(written)});
        // Turned into plain text by format, so the same checks serve all six formats.
        const QString text = exporttest::bookText(format, exporttest::readFile(path));
        QVERIFY2(!text.isEmpty(), qPrintable(path));
        // The selection holds the first and the last chapter, so the storm at index 1 is the one
        // left out.
        const QList<int> chosen = selectedOnly ? QList<int>{0, 2} : QList<int>{0, 1, 2};
        qsizetype previous = -1;
        for (int i = 0; i < chapterNames.size(); ++i) {
            const qsizetype at = text.indexOf(chapterTexts.at(i).left(7));
            // Compares two truths: the text is found exactly when its chapter was chosen. A
            // chapter too many fails just as a missing one does.
            QVERIFY2((at >= 0) == chosen.contains(i), qPrintable(chapterNames.at(i) + QStringLiteral(": ") + text.left(400)));
            QVERIFY2(text.contains(chapterNames.at(i)) == chosen.contains(i), qPrintable(chapterNames.at(i)));
            if (at >= 0) {
                // Each text found has to start behind the previous one; this is where the
                // selection {2, 0} would show if it set the order.
                QVERIFY2(at > previous, "the chapters in the Chapters view's order");
                previous = at;
            }
        }
        QCOMPARE(text.contains(QStringLiteral("Ann Writer")), titlePage);
        // The only annotation is in the storm chapter, which a selected-only export leaves out.
        // The "docx, selected, notes" row therefore asks for notes and still expects none.
        QCOMPARE(text.contains(QStringLiteral("Louder here.")), notes && !selectedOnly);

        // The next sheet proposes what was chosen, in the folder written to; Escape cancels.
        QString proposedFormat, proposedPath;
        // Starts as the opposite of what is expected, and the index below as -1, so the
        // comparisons fail if the steps never ran.
        bool proposedTitlePage = !titlePage;
        int proposedNotes = -1;
        whenShown(isSheet, [&](QWidget *sheet) {
            proposedFormat = child<QComboBox>(sheet, "formatPopUp")->currentText();
            proposedPath = child<QLineEdit>(sheet, "fileField")->text();
            proposedTitlePage = child<QCheckBox>(sheet, "titlePageCheckBox")->isChecked();
            proposedNotes = child<QComboBox>(sheet, "annotationsPopUp")->currentIndex();
            QTest::keyClick(sheet, Qt::Key_Escape);
        });
        QVERIFY(openSheet());
        QCOMPARE(proposedFormat, ManuscriptExport::titleForFormat(format));
        // The folder is remembered but the typed name is not: after "Book.epub" the sheet proposes
        // "Harbour.epub" in the same folder.
        QCOMPARE(proposedPath, folder + QStringLiteral("/Harbour.") + ManuscriptExport::extensionForFormat(format));
        QCOMPARE(proposedTitlePage, titlePage);
        QCOMPARE(proposedNotes, notes ? 1 : 0);
        // Still the one alert from the export; cancelling the second sheet adds none.
        QCOMPARE(m_env->alerts->alerts.size(), 1);
    }

    // Without a chapter list in front, or without a selection in it, the book is every chapter.
    // The title page says what it holds.
    void selectedOnlyWithAChapterSelection()
    {
        // Two ways to have nothing selected: first the Scenes view in front, then the Chapters
        // view with its selection emptied.
        for (const bool chapterList : {false, true}) {
            m_wc->switchToView(chapterList ? QStringLiteral("Chapters") : QStringLiteral("Scenes"));
            if (chapterList)
                qobject_cast<QLRYchapterViewController *>(m_wc->activeViewController())->arrayController()->setSelectionIndexes({});
            // Starts as true, so the check fails if the sheet was never looked at.
            bool selectable = true;
            QString all, titlePage;
            whenShown(isSheet, [&](QWidget *sheet) {
                selectable = child<QRadioButton>(sheet, "selectedChaptersButton")->isEnabled();
                all = child<QRadioButton>(sheet, "allChaptersButton")->text();
                titlePage = child<QCheckBox>(sheet, "titlePageCheckBox")->text();
                QTest::mouseClick(child<QDialogButtonBox>(sheet, "buttons")->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
            });
            QVERIFY(openSheet());
            QVERIFY(!selectable);
            // The number is that of all the chapters in the book; the ampersand marks the shortcut
            // letter.
            QCOMPARE(all, QStringLiteral("&All chapters (3)"));
            QCOMPARE(titlePage, QStringLiteral("&Title page: “Harbour” by Ann Writer"));
        }
        QVERIFY(m_env->alerts->alerts.isEmpty());
    }

    // Choose… is a save panel for the chosen format in the field's folder; the name typed there
    // gets the format's extension in the field.
    void chooseFileInThePanel()
    {
        const QString folder = m_env->path(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(folder));
        QString filter, panelFolder, field;
        whenShown(isSheet, [&](QWidget *sheet) {
            choose(sheet, Choices{ManuscriptFormat::OpenDocument, false, true, false, folder + QStringLiteral("/Draft.odt")});
            // Set up inside the steps for the sheet and before the click on Choose…, because that
            // click does not return until the panel is closed.
            whenShown([](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; }, [&](QWidget *w) {
                auto *panel = static_cast<QFileDialog *>(w);
                filter = panel->selectedNameFilter();
                panelFolder = panel->directory().absolutePath();
                // The object name Qt gives the name field in its own file dialog. A native panel
                // has no such child widget, so this needs the Qt one.
                auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                // Typed without an extension; the field is expected to show "Final.odt", after the
                // format chosen in the sheet.
                QTest::keyClicks(name, QStringLiteral("Final"));
                QTest::mouseClick(panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
            });
            QTest::mouseClick(child<QPushButton>(sheet, "chooseButton"), Qt::LeftButton);
            field = child<QLineEdit>(sheet, "fileField")->text();
            // The sheet is cancelled after the panel, so choosing a file must not create it, which
            // the last check confirms.
            QTest::keyClick(sheet, Qt::Key_Escape);
        });
        QVERIFY(openSheet());
        QCOMPARE(filter, QStringLiteral("OpenDocument Text (*.odt)"));
        QCOMPARE(panelFolder, folder);
        QCOMPARE(field, folder + QStringLiteral("/Final.odt"));
        QVERIFY(!QFile::exists(field));
    }

    // An existing file is replaced only when the writer agrees; "Cancel" leaves it and the
    // sheet open.
    void replaceOnlyAfterConfirmation_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("declined") << false;
        QTest::newRow("replaced") << true;
    }

    void replaceOnlyAfterConfirmation()
    {
        QFETCH(bool, replace);
        const QString path = m_env->path(QStringLiteral("Existing.md"));
        // Both rows use the same path, so the old content is written anew for each of them.
        QVERIFY(exporttest::writeFile(path, "the old book"));
        m_wc->switchToView(QStringLiteral("Scenes"));

        QString question;
        bool sheetStayed = false;
        whenShown(isSheet, [&](QWidget *sheet) {
            choose(sheet, Choices{ManuscriptFormat::Markdown, false, true, false, path});
            // Waiting before Export is clicked, as the question opens within that click and has to
            // be answered for it to return.
            whenShown(isMessageBox, [&](QWidget *box) {
                question = static_cast<QMessageBox *>(box)->text();
                for (QAbstractButton *button : static_cast<QMessageBox *>(box)->buttons())
                    if (button->text() == (replace ? QStringLiteral("Replace") : QStringLiteral("Cancel")))
                        QTest::mouseClick(button, Qt::LeftButton);
            });
            // The question and the write happen within the click; the sheet closes itself when
            // the book was written.
            QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
            // Read right after the click: an open sheet means that nothing was written. It then
            // has to be cancelled, or openSheet() would not return.
            sheetStayed = sheet->isVisible();
            if (sheetStayed)
                QTest::keyClick(sheet, Qt::Key_Escape);
        });
        QVERIFY(openSheet());
        QCOMPARE(question, QStringLiteral("“Existing.md” already exists. Do you want to replace it?"));
        QCOMPARE(sheetStayed, !replace);
        const QByteArray contents = exporttest::readFile(path);
        if (replace) {
            // The start of the Markdown file in full: the title from the project's file name, the
            // author, then the first chapter's heading.
            QVERIFY(contents.startsWith("# Harbour\n\nAnn Writer\n\n## Arrival\n\n"));
            QCOMPARE(m_env->alerts->alerts.size(), 1);
        } else {
            QCOMPARE(contents, QByteArray("the old book"));
            QVERIFY(m_env->alerts->alerts.isEmpty());
        }
    }

    // A folder where the book would go: the write fails with its reason in an alert, the
    // folder and what it holds stay, the sheet stays open for another try.
    void failureIsReported()
    {
        const QString path = m_env->path(QStringLiteral("InTheWay.epub"));
        // A folder with the very name of the target file, so the book cannot be written there.
        QVERIFY(QDir().mkpath(path));
        // Something inside the folder, to show that the failed export did not clear it away.
        QVERIFY(exporttest::writeFile(path + QStringLiteral("/keep.txt"), "kept"));
        m_wc->switchToView(QStringLiteral("Chapters"));

        bool sheetStayed = false;
        QString shownPath;
        whenShown(isSheet, [&](QWidget *sheet) {
            // A replace question would be answered Cancel; it is not asked.
            whenShown(isMessageBox, [&](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); });
            // Typed without its extension; the field then shows the file tried.
            choose(sheet, Choices{ManuscriptFormat::Epub, false, true, false, m_env->path(QStringLiteral("InTheWay"))});
            // The click returns after the attempt has failed, so the sheet and its field can be
            // looked at directly.
            QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
            sheetStayed = sheet->isVisible();
            shownPath = child<QLineEdit>(sheet, "fileField")->text();
            QTest::mouseClick(child<QDialogButtonBox>(sheet, "buttons")->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        QVERIFY(openSheet());
        QVERIFY(sheetStayed);
        QCOMPARE(shownPath, path);
        // Exactly one wait is left, the one for the message box, which proves that no replace
        // question came up.
        QCOMPARE(pendingWaits().size(), 1);
        // Removed by hand, because cleanup() counts a leftover wait as a failure.
        delete pendingWaits().takeFirst().data();
        QCOMPARE(m_env->alerts->alerts.size(), 1);
        const qlry::Alert alert = m_env->alerts->alerts.first();
        QCOMPARE(alert.title, QStringLiteral("Export failed"));
        QCOMPARE(alert.message, QStringLiteral("The manuscript could not be exported."));
        QVERIFY2(alert.informativeText.contains(QStringLiteral("InTheWay.epub")), qPrintable(alert.informativeText));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(exporttest::readFile(path + QStringLiteral("/keep.txt")), QByteArray("kept"));
    }

    // The message box the application shows: "where the file went" is information, a failed
    // write a warning.
    void alertIconsShowTheKind_data()
    {
        QTest::addColumn<bool>("fails");
        // The icon is kept as an int, which a data column can hold without a further metatype
        // declaration.
        QTest::addColumn<int>("icon");
        QTest::newRow("exported") << false << int(QMessageBox::Information);
        QTest::newRow("failed") << true << int(QMessageBox::Warning);
    }

    void alertIconsShowTheKind()
    {
        QFETCH(bool, fails);
        QFETCH(int, icon);
        const QString path = m_env->path(fails ? QStringLiteral("Blocked.md") : QStringLiteral("Shown.md"));
        // As in the failure test, a folder at the target path makes the write fail.
        if (fails)
            QVERIFY(QDir().mkpath(path));
        // The other tests record alerts; this one needs the real message box. The guard puts the
        // recording presenter back even when a check ends the test early, as the tests after it
        // count on it.
        qlry::AlertPresenter::setInstance(std::make_shared<QLRYmessageBoxAlertPresenter>());
        const auto restore = qScopeGuard([this] { qlry::AlertPresenter::setInstance(m_env->alerts); });
        m_wc->switchToView(QStringLiteral("Chapters"));

        int shownIcon = -1;
        QString shownText;
        // Stores what the box shows and closes it with Return, which presses its default button.
        // The stored icon also tells that the box has been seen.
        const auto answerAlert = [&](QWidget *box) {
            shownIcon = int(static_cast<QMessageBox *>(box)->icon());
            shownText = static_cast<QMessageBox *>(box)->text();
            QTest::keyClick(box, Qt::Key_Return);
        };
        whenShown(isSheet, [&](QWidget *sheet) {
            // Set up before the export, since the box may open while the click on Export is still
            // running.
            whenShown(isMessageBox, answerAlert);
            choose(sheet, Choices{ManuscriptFormat::Markdown, false, true, false, path});
            QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
            // After a successful export the sheet has closed itself. After a failed one it stays
            // and has to be cancelled for openSheet() to return.
            if (sheet->isVisible())
                QTest::mouseClick(child<QDialogButtonBox>(sheet, "buttons")->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
        });
        QVERIFY(openSheet());
        // Polled, because the box may be answered only after the sheet has closed and openSheet()
        // has returned.
        QTRY_VERIFY(shownIcon != -1);
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownText, fails ? QStringLiteral("The manuscript could not be exported.")
                                  : QStringLiteral("The manuscript was exported to “Shown.md”."));
    }

private:
    // File › Export Manuscript… from the list in front, as the menu offers it.
    bool openSheet()
    {
        // The command is meant for the list in front, so that list's table gets the focus before
        // the action is validated.
        if (!focusInShownWindow(m_wc->activeViewController()->mainTable()))
            return false;
        // Brings the action's enabled state up to date for the present focus, as opening the menu
        // would. A disabled action ends the call with false instead of leaving the test waiting.
        qlry::CommandRouter::instance().validateAction(m_action);
        if (!m_action->isEnabled())
            return false;
        // Returns when the sheet has closed; by then the steps given to whenShown() have run and
        // their results can be read.
        m_action->trigger();
        return true;
    }

    // Declared first and therefore destroyed last, behind the delegate and the document that use
    // it.
    std::unique_ptr<AppTestEnvironment> m_env;
    std::unique_ptr<QLRYappDelegate> m_delegate;
    std::shared_ptr<QLRYprojectDocument> m_document;
    // Not owned here: the controller belongs to the document, which m_document keeps alive.
    QLRYprojectWC *m_wc = nullptr;
    QAction *m_action = nullptr;
};

// The moc output is included below because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestManuscriptExportSheet)
#include "tst_manuscriptexportsheet.moc"
