// The full-screen editor, offscreen: its margins, the selection it opens with and hands back,
// one stay at a time, re-activation during a stay, the scroll bar and the status line.
#include "../projectwindow/projectwindowtestsupport.h"

#include "fullscreen/qlryfullscreencontroller.h"
#include "fullscreen/qlryfullscreenmetrics.h"
#include "fullscreen/qlryfullscreenscroller.h"
#include "fullscreen/qlryfullscreentextview.h"
#include "fullscreen/qlryfullscreenwindowcontroller.h"

#include "controls/qlrywindowfade.h"

#include "model/items/qlrychapter.h"
#include "model/text/qlrytypingattributes.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/clock.h"
#include "platform/notificationcenter.h"
#include "platform/richtext/textstoragemirror.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>

#include <optional>

using qlry::TextRange;
using qlry::Value;
using Metrics = QLRYfullScreenMetrics::ScrollBar;

// Makes TextRange usable as a column type, so that storedSelectionBeyondTheTextOpensAtTheStart can
// hold its ranges in a test table and read them back with QFETCH.
Q_DECLARE_METATYPE(qlry::TextRange)

namespace {

// Joins numbered lines with a newline between them and none after the last, so 5 gives five text
// blocks and four newlines. With 400 the text is far taller than a screen, which the scrolling
// tests need.
QString paragraphs(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Line %1 of the chapter, with words enough to wrap now and then.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// A document for one test, released when the test's Project goes out of scope.
// aSecondRequestDoesNothing makes two of them to ask for full screen from different documents.
struct Project
{
    std::shared_ptr<QLRYprojectDocument> document = std::make_shared<QLRYprojectDocument>();

    // Appends a chapter to the document's "Chapters" view and gives it a text with one font over
    // its whole length. For an empty string there is no character to carry that font, which is the
    // state emptyChapterTypesInTheDefaultFontAndStyle starts from.
    std::shared_ptr<QLRYchapter> chapter(const QString &name, const QString &text)
    {
        auto chapter = appendItem<QLRYchapter>(viewNamed(*document, QStringLiteral("Chapters")), name);
        const qlry::Attributes font{{qlry::TextAttribute::Font, Value(qlry::Font{QStringLiteral("Georgia"), 12})}};
        chapter->setText(ZWWordCountingTextStorage::make(qlry::AttributedString(text, font)));
        return chapter;
    }
};

// The window controller of the current stay, or null when there is none, as cleanup expects. Tests
// fetch it after openForChapter has returned true and before anything that ends the stay.
QLRYfullScreenWindowController *active()
{
    return QLRYfullScreenController::active();
}

} // namespace

// Each test opens a chapter through QLRYfullScreenController, drives the window with keys, pointer
// or calls, and looks at the chapter, the view or what is handed back. There is one stay at a time
// for the whole process, so a stay left open by one test would make the next openForChapter return
// false; cleanup ends it. Tests with a _data slot run once per row, with init and cleanup around
// each row.
class TestFullScreen : public QObject
{
    Q_OBJECT

private slots:
    // Gives every test and every table row its own environment, so defaults set by one do not
    // reach the next. Instant fades let a test check the result of opening or leaving straight
    // after the call, without waiting for an animation.
    void init()
    {
        m_environment = std::make_unique<TestEnvironment>();
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Instant);
    }
    // Runs after a failed check too, since QVERIFY and QCOMPARE return early from the test. The
    // window is closed and the queued events are handled while the environment still exists;
    // resetting it first would leave them running without it. The fade mode is process-wide, so it
    // is put back here, also for the test that switched to Stepped.
    void cleanup()
    {
        if (active())
            active()->closeWindow();
        QCoreApplication::processEvents();
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Automatic);
        m_environment.reset();
    }

    // Covers the margin before rounding and the inset in whole pixels made from it. A fixed margin
    // is fraction times width: 0.1 × 1280 = 128. The automatic one is no constant share of the
    // width, being about 10.7% at 1280 and 6.7% at 800. The inset cuts off the decimals, 136.533
    // to 136, and falls back to 10 for a margin under one pixel: 0.0005 × 1280 = 0.64 gives 10,
    // and so does -256.
    void marginTable_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<double>("fraction"); // negative: no value stored
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("margin");
        QTest::addColumn<int>("inset");
        QTest::newRow("auto at 1280") << true << 0.1 << 1280.0 << 136.533 << 136;
        QTest::newRow("auto at 800") << true << 0.1 << 800.0 << 53.333 << 53;
        QTest::newRow("fixed 0.1 at 1280") << false << 0.1 << 1280.0 << 128.0 << 128;
        QTest::newRow("fixed 0 gives 10") << false << 0.0 << 1280.0 << 0.0 << 10;
        QTest::newRow("fixed below 1 px gives 10") << false << 0.0005 << 1280.0 << 0.64 << 10;
        QTest::newRow("fixed negative gives 10") << false << -0.2 << 1280.0 << -256.0 << 10;
        QTest::newRow("fixed without a value is auto") << false << -1.0 << 1280.0 << 136.533 << 136;
    }
    void marginTable()
    {
        QFETCH(bool, automatic);
        QFETCH(double, fraction);
        QFETCH(double, width);
        QFETCH(double, margin);
        QFETCH(int, inset);
        // Exactly -1.0 stands for a missing value here. Other negative fractions are passed on as
        // stored, so the -0.2 row tests a real negative setting while the -1.0 row tests the
        // fallback to the automatic margin.
        const Value stored = fraction == -1.0 ? Value() : Value(fraction);
        const double m = QLRYfullScreenMetrics::horizontalMargin(automatic, stored, width, width);
        // The expected margins are written with three decimals, hence the tolerance; on failure
        // the message shows the computed margin.
        QVERIFY2(std::abs(m - margin) < 0.01, qPrintable(QString::number(m)));
        QCOMPARE(QLRYfullScreenMetrics::horizontalInset(m), inset);
    }

    // The inset shrinks as the zoom grows: the rows match 10 / zoom with the decimals cut off, so
    // 10 / 1.8 = 5.56 gives 5 and not 6. A number stored as text is read as a number, and both a
    // missing value and zero fall back to a zoom of 1.4.
    void verticalInsetAndZoom_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("inset");
        QTest::newRow("1.4") << Value(1.4) << 1.4 << 7;
        QTest::newRow("1.0") << Value(1.0) << 1.0 << 10;
        QTest::newRow("1.8") << Value(1.8) << 1.8 << 5;
        QTest::newRow("text") << Value(QStringLiteral("1.2")) << 1.2 << 8;
        QTest::newRow("unset") << Value() << 1.4 << 7;
        QTest::newRow("zero") << Value(0.0) << 1.4 << 7;
    }
    void verticalInsetAndZoom()
    {
        QFETCH(Value, stored);
        QFETCH(double, zoom);
        QFETCH(int, inset);
        QCOMPARE(QLRYfullScreenMetrics::zoom(stored), zoom);
        // Takes the zoom from the table and not the one just computed, so a wrong zoom and a wrong
        // inset show up as separate failures.
        QCOMPARE(QLRYfullScreenMetrics::verticalInset(zoom), inset);
    }

    // The window covers the primary screen without a frame, with the margins of the table at
    // its width, and the text in the full-screen colours whatever its own.
    void windowCoversTheScreenInItsColours()
    {
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), paragraphs(5));
        const auto text = chapter->text();
        // Gives the first four characters colours that differ from the full-screen ones, so the
        // checks below can tell an overridden colour from one that was never set.
        text->addAttribute(qlry::TextAttribute::ForegroundColor, Value(QColor(Qt::red)), TextRange{0, 4});
        text->addAttribute(qlry::TextAttribute::BackgroundColor, Value(QColor(Qt::yellow)), TextRange{0, 4});
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
        QLRYfullScreenWindowController *fs = active();
        QMainWindow *window = fs->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowState() & Qt::WindowFullScreen);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(window->geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(!window->menuBar()->isVisible());

        const double zoom = fs->settings().zoom;
        const int width = fs->textView()->width();
        // The inset is cut to whole pixels before it is scaled, and the product is cut again. At a
        // width of 1280 and a zoom of 1.4 that is 136 × 1.4 = 190, while scaling the uncut 136.533
        // would give 191, so the order of the two steps matters.
        const int inset = QLRYfullScreenMetrics::horizontalInset(QLRYfullScreenMetrics::autoHorizontalMargin(width));
        QCOMPARE(fs->horizontalInsetPixels(), int(inset * zoom));
        const QTextFrameFormat root = fs->textView()->document()->rootFrame()->frameFormat();
        QCOMPARE(int(root.leftMargin()), fs->horizontalInsetPixels());
        // 7 is the inset verticalInsetAndZoom expects for a zoom of 1.4, here giving a top margin
        // of int(9.8) = 9. If the default zoom changes, this number has to change with it.
        QCOMPARE(int(root.topMargin()), int(7 * zoom));

        QCOMPARE(fs->textView()->palette().color(QPalette::Base), QColor(Qt::blue));
        // The first fragment of the first block holds the characters coloured above. Their shown
        // format must be white without a background, whereas the chapter's stored attribute, read
        // further down, must still be red.
        const QTextCharFormat shown = fs->textView()->document()->begin().begin().fragment().charFormat();
        QCOMPARE(shown.foreground().color(), QColor(Qt::white));
        QCOMPARE(shown.background().style(), Qt::NoBrush);
        // The chapter keeps its own colours.
        QCOMPARE(text->storedAttributesAtIndex(0).value(qlry::TextAttribute::ForegroundColor).toColor(), QColor(Qt::red));
    }

    // One row per value of hideAnnotationsInFullscreen; the linked word is expected to be
    // underlined exactly when the setting is off.
    void annotationMarks_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("shown") << false;
        QTest::newRow("hidden") << true;
    }
    void annotationMarks()
    {
        QFETCH(bool, hidden);
        // Set before opening, so that the window is built with this value.
        TestEnvironment::setDefault(QStringLiteral("hideAnnotationsInFullscreen"), hidden);
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), QStringLiteral("A noted passage here."));
        chapter->text()->addAttribute(qlry::TextAttribute::Link, Value(QStringLiteral("https://example.org")),
                                      TextRange{2, 5});
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
        QTextCursor c(active()->textView()->document());
        // The link covers "noted", characters 2 to 6. QTextCursor::charFormat gives the format of
        // the character before the cursor, so position 4 reads character 3, well inside the link;
        // position 2 would read the space in front of it.
        c.setPosition(4);
        QCOMPARE(c.charFormat().fontUnderline(), !hidden);
    }

    // The chapter has 300 characters. A range is kept if its end does not pass the text: 290 + 10
    // = 300 is still valid. 295 + 10 = 305 is not, and such a range is dropped for {0, 0} as a
    // whole, not shortened to the part that fits.
    void storedSelectionBeyondTheTextOpensAtTheStart_data()
    {
        QTest::addColumn<TextRange>("stored");
        QTest::addColumn<TextRange>("shown");
        QTest::newRow("inside") << TextRange{5, 3} << TextRange{5, 3};
        QTest::newRow("up to the end") << TextRange{290, 10} << TextRange{290, 10};
        QTest::newRow("beyond the end") << TextRange{500, 10} << TextRange{0, 0};
        QTest::newRow("reaching past the end") << TextRange{295, 10} << TextRange{0, 0};
        QTest::newRow("not found") << TextRange{TextRange::NotFound, 0} << TextRange{0, 0};
    }
    void storedSelectionBeyondTheTextOpensAtTheStart()
    {
        QFETCH(TextRange, stored);
        QFETCH(TextRange, shown);
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), QString(300, QLatin1Char('x')));
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, stored, {}));
        QCOMPARE(active()->selection(), shown);
    }

    // Opened deep in the chapter, the caret shows with what leads up to it above.
    void theSelectionShowsOnOpening()
    {
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), paragraphs(400));
        // Half of the text lies above this position and half below, so the view can bring the
        // caret towards the middle without meeting either end of the text.
        const int deep = chapter->text()->length() / 2;
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{deep, 0}, {}));
        QLRYfullScreenWindowController *fs = active();
        QVERIFY(QTest::qWaitForWindowExposed(fs->window()));
        const QRect caret = fs->textView()->cursorRect();
        const int height = fs->textView()->viewport()->height();
        // The caret's rectangle is in viewport coordinates. It must lie wholly within the middle
        // half of the height, so a caret that is merely visible at the top or bottom edge fails.
        QVERIFY2(caret.top() > height / 4 && caret.bottom() < height * 3 / 4, qPrintable(QString::number(caret.top())));
    }

    // What is typed goes into the chapter at once; Escape fades out and hands the selection to
    // the pane that asked, and posts it.
    void escapeHandsTheSelectionBack()
    {
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), QStringLiteral("Hello world"));
        std::optional<TextRange> handedBack;
        QString posted;
        // Observes this chapter as the sender, which checks that the notification is posted for
        // the chapter and not for the window or the document.
        qlry::NotificationToken token = qlry::NotificationCenter::defaultCenter().addObserver(
                QLRYfullScreenEndedNotification, chapter.get(), [&](const qlry::Notification &n) {
                    posted = n.userInfo->objectForKey(QLRYfullScreenSelectionRangeKey).toString();
                });
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{5, 0},
                                                         [&](TextRange r) { handedBack = r; }));
        QMainWindow *window = active()->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(), active()->textView());
        // The comma goes in at 5 and moves the caret to 6. Two steps left with Shift then select
        // from 6 back to 4, the characters "o,". The range is handed back with its start first, as
        // {4, 2}, although the selection was made backwards.
        typeIntoFocus(QStringLiteral(","));
        pressOnFocus(Qt::Key_Left, Qt::ShiftModifier);
        pressOnFocus(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(chapter->text()->string(), QStringLiteral("Hello, world"));
        QVERIFY(p.document->isDocumentEdited() || p.document->undoManager());
        pressOnFocus(Qt::Key_Escape);
        QVERIFY(handedBack.has_value());
        QCOMPARE(*handedBack, (TextRange{4, 2}));
        // The notification carries the range as text in the form "{4, 2}", while the callback gets
        // a TextRange, so both forms are checked.
        QCOMPARE(posted, QStringLiteral("{4, 2}"));
        // The window is read through a plain pointer after the stay has ended, so leaving must
        // hide it and not delete it before control returns here.
        QVERIFY(!window->isVisible());
        QVERIFY(!QLRYfullScreenController::isActive());
        // Leaving lets a new stay begin.
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
    }

    // Typing into an empty chapter starts with the editor's default font and paragraph style,
    // as in the chapter editor and the list's preview.
    void emptyChapterTypesInTheDefaultFontAndStyle()
    {
        Project p;
        auto chapter = p.chapter(QStringLiteral("Empty"), QString());
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
        QVERIFY(QTest::qWaitForWindowActive(active()->window()));
        QCOMPARE(QApplication::focusWidget(), active()->textView());
        typeIntoFocus(QStringLiteral("First words"));
        pressOnFocus(Qt::Key_Return);
        typeIntoFocus(QStringLiteral("Next"));
        // Return must reach the chapter as a newline character. "First words" takes 0 to 10, the
        // newline 11 and "Next" 12 to 15.
        QCOMPARE(chapter->text()->string(), QStringLiteral("First words\nNext"));
        const qlry::Attributes defaults = QLRYtypingAttributes::editorDefaults();
        // Without this check, a missing default font and a missing stored font would compare as
        // equal and the loop would pass with nothing set.
        QVERIFY(defaults.contains(qlry::TextAttribute::Font));
        // Looks inside both paragraphs, up to the last character, so a default that is lost at the
        // paragraph break is noticed.
        for (int at : {0, 5, 12, 15}) {
            const qlry::Attributes stored = chapter->text()->storedAttributesAtIndex(at);
            QCOMPARE(stored.value(qlry::TextAttribute::Font), defaults.value(qlry::TextAttribute::Font));
            QCOMPARE(stored.value(qlry::TextAttribute::ParagraphStyle), defaults.value(qlry::TextAttribute::ParagraphStyle));
        }
    }

    // Tries the three ways a second request can come: another chapter of the same document, a
    // chapter of another document, and the very chapter already open. Each must return false and
    // leave the first stay as it was.
    void aSecondRequestDoesNothing()
    {
        Project p;
        auto one = p.chapter(QStringLiteral("One"), QStringLiteral("First"));
        auto two = p.chapter(QStringLiteral("Two"), QStringLiteral("Second"));
        Project other;
        auto three = other.chapter(QStringLiteral("Three"), QStringLiteral("Third"));
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), one, TextRange{0, 0}, {}));
        QLRYfullScreenWindowController *first = active();
        QVERIFY(!QLRYfullScreenController::openForChapter(p.document.get(), two, TextRange{0, 0}, {}));
        QVERIFY(!QLRYfullScreenController::openForChapter(other.document.get(), three, TextRange{0, 0}, {}));
        QVERIFY(!QLRYfullScreenController::openForChapter(p.document.get(), one, TextRange{0, 0}, {}));
        QCOMPARE(active(), first);
        QCOMPARE(active()->chapter(), one);
        // Counts visible windows by object name, since active() alone would not reveal a second
        // window that was made but not registered.
        int shown = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            shown += w->objectName() == QLatin1String("fullScreenWindow") && w->isVisible();
        QCOMPARE(shown, 1);
    }

    // Back in front after another window: the writer's selection and place stay, and the
    // window does not fade in again. (Stepped fades on a manual clock.)
    void reactivationKeepsTheSelection()
    {
        // With Stepped fades the opacity moves as this clock is advanced, so the test decides how
        // far a fade has come. The clock is declared first because the ScopedClock refers to it
        // and must be destroyed before it.
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        QLRYwindowFade::setMode(QLRYwindowFade::Mode::Stepped);
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), paragraphs(400));
        int started = 0;
        qlry::NotificationToken token = qlry::NotificationCenter::defaultCenter().addObserver(
                QLRYfullScreenStartedNotification, chapter.get(), [&](const qlry::Notification &) { ++started; });
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
        QLRYfullScreenWindowController *fs = active();
        // The fade in starts from fully transparent. Advancing by 1200 must carry it to the end,
        // so that fade is over before the window is activated again.
        QCOMPARE(fs->window()->windowOpacity(), 0.0);
        clock.advance(1200);
        QCOMPARE(fs->window()->windowOpacity(), 1.0);
        QVERIFY(QTest::qWaitForWindowActive(fs->window()));
        // Takes the caret and the scroll position far from their opening values. Had they stayed
        // near zero, a selection reset to the start would look the same as one that was kept.
        for (int i = 0; i < 40; ++i)
            pressOnFocus(Qt::Key_PageDown);
        typeIntoFocus(QStringLiteral("here"));
        const TextRange writing = fs->selection();
        QVERIFY(writing.location > 1000);
        const int scrolled = fs->textView()->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        fs->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fs->window()));
        fs->showWindow(); // as the editor's command would, during the stay

        QCOMPARE(fs->selection(), writing);
        QCOMPARE(fs->textView()->verticalScrollBar()->value(), scrolled);
        // The clock has not moved since the first fade ended, so a fade begun by showWindow would
        // still be under way here. The count below likewise shows that the started notification
        // was not posted a second time.
        QVERIFY(!QLRYwindowFade::isFading(fs->window()));
        QCOMPARE(fs->window()->windowOpacity(), 1.0);
        QCOMPARE(started, 1);
    }

    // The last three columns tell whether the bar shows on opening, with the pointer at the right
    // edge, and with the pointer back in the middle. With show off, autohide makes no difference.
    // With both on, the bar comes at the edge and goes again when the pointer leaves it.
    void scrollBarSettings_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("autohide");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("atRightEdge");
        QTest::addColumn<bool>("backInTheText");
        QTest::newRow("hidden") << false << true << false << false << false;
        QTest::newRow("hidden, no autohide") << false << false << false << false << false;
        QTest::newRow("always") << true << false << true << true << true;
        QTest::newRow("at the right edge") << true << true << false << true << false;
    }
    void scrollBarSettings()
    {
        QFETCH(bool, show);
        QFETCH(bool, autohide);
        QFETCH(bool, atStart);
        QFETCH(bool, atRightEdge);
        QFETCH(bool, backInTheText);
        TestEnvironment::setDefault(QStringLiteral("showFullscreenScrollbar"), show);
        TestEnvironment::setDefault(QStringLiteral("autohideFullscreenScrollbar"), autohide);
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), paragraphs(400));
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
        QLRYfullScreenWindowController *fs = active();
        QVERIFY(QTest::qWaitForWindowActive(fs->window()));
        QWidget *viewport = fs->textView()->viewport();
        QCOMPARE(fs->scroller()->isShown(), atStart);
        QTest::mouseMove(viewport, QPoint(viewport->width() - 5, viewport->height() / 2));
        QCOMPARE(fs->scroller()->isShown(), atRightEdge);
        QTest::mouseMove(viewport, QPoint(viewport->width() / 2, viewport->height() / 2));
        QCOMPARE(fs->scroller()->isShown(), backInTheText);
        // The text keeps its width whether or not the bar shows.
        QCOMPARE(viewport->width(), fs->window()->width());
        // The bar scrolls the text.
        fs->scroller()->bar()->setValue(fs->scroller()->bar()->maximum() / 2);
        // The two values can be compared directly because the separate bar and the text view's own
        // one count in the same units.
        QCOMPARE(fs->textView()->verticalScrollBar()->value(), fs->scroller()->bar()->maximum() / 2);
    }

    // With the setting off the line must stay hidden even when the pointer moves, which is what
    // shows it in the other row.
    void statusLineAppearsWithThePointer_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void statusLineAppearsWithThePointer()
    {
        QFETCH(bool, setting);
        TestEnvironment::setDefault(QStringLiteral("fullScreenShowStatusLine"), setting);
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), QStringLiteral("one two three"));
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{13, 0}, {}));
        QLRYfullScreenWindowController *fs = active();
        QVERIFY(QTest::qWaitForWindowActive(fs->window()));
        QVERIFY(!fs->statusLine()->isVisible());
        // The chapter opens with the caret at 13, behind "three". The leading space keeps the
        // typed text from joining that word, so it adds two words: 3 + 2 = 5 in all, and 2 for the
        // session, which counts from the opening of the window.
        typeIntoFocus(QStringLiteral(" four five"));
        QWidget *viewport = fs->textView()->viewport();
        QTest::mouseMove(viewport, QPoint(100, 100));
        QCOMPARE(fs->statusLine()->isVisible(), setting);
        if (setting) {
            QVERIFY(fs->statusLine()->text().startsWith(QStringLiteral("2 words this session")));
            QVERIFY(fs->statusLine()->text().endsWith(QStringLiteral("5 words")));
            // A single typed character is enough to hide the line again.
            typeIntoFocus(QStringLiteral("x"));
            QVERIFY(!fs->statusLine()->isVisible());
        }
    }

    void typewriterScrollingKeepsTheLineInTheMiddle()
    {
        TestEnvironment::setDefault(QStringLiteral("fullScreenTypewriterScrolling"), true);
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), paragraphs(400));
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
        QLRYfullScreenWindowController *fs = active();
        QVERIFY(QTest::qWaitForWindowActive(fs->window()));
        // Measured once the window is active, when the viewport has its full-screen height.
        const int middle = fs->textView()->viewport()->height() / 2;
        for (int i = 0; i < 30; ++i)
            pressOnFocus(Qt::Key_Down);
        typeIntoFocus(QStringLiteral("more"));
        // Two pixels of tolerance leave room for rounding the line's height and the scroll
        // position.
        QVERIFY(std::abs(fs->textView()->cursorRect().center().y() - middle) <= 2);
        // The first line too: there is room above it.
        pressOnFocus(Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(std::abs(fs->textView()->cursorRect().center().y() - middle) <= 2);
    }

    // While it shows it is one of the document's windows; a closing document takes it along.
    void theDocumentClosingEndsTheStay()
    {
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), QStringLiteral("Text"));
        bool handedBack = false;
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0},
                                                         [&](TextRange) { handedBack = true; }));
        QMainWindow *window = active()->window();
        // The full-screen window controller is registered with the document, which is how close()
        // reaches it.
        QCOMPARE(p.document->windowControllers().size(), 1);
        p.document->close();
        QVERIFY(!QLRYfullScreenController::isActive());
        QVERIFY(!window->isVisible());
        // In contrast to Escape and to closing the window itself, a closing document ends the stay
        // without calling the hand-back function.
        QVERIFY(!handedBack);
    }

    // Closed by the window manager: the stay ends as with Escape, and a new one can begin.
    void closingTheWindowLeaves()
    {
        Project p;
        auto chapter = p.chapter(QStringLiteral("One"), QStringLiteral("Text"));
        std::optional<TextRange> handedBack;
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{2, 1},
                                                         [&](TextRange r) { handedBack = r; }));
        QVERIFY(QTest::qWaitForWindowExposed(active()->window()));
        active()->window()->close();
        QVERIFY(!QLRYfullScreenController::isActive());
        // Nothing was typed or moved, so the range passed on opening comes back unchanged.
        // Comparing optionals makes a missing hand-back an ordinary failure instead of reading an
        // empty value.
        QCOMPARE(handedBack, std::optional<TextRange>(TextRange{2, 1}));
        QVERIFY(QLRYfullScreenController::openForChapter(p.document.get(), chapter, TextRange{0, 0}, {}));
    }

private:
    // Made in init and reset in cleanup, so it spans exactly one test or table row.
    std::unique_ptr<TestEnvironment> m_environment;
};

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
