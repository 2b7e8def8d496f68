// Carets stop blinking after ten seconds without input and blink again at the next key or click;
// the timeout runs on a ManualClock here.
#include "controls/qlrycaretblinktimeout.h"

#include "platform/clock.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

class TestCaretBlinkTimeout : public QObject
{
    Q_OBJECT

    static int flashTime() { return QGuiApplication::styleHints()->cursorFlashTime(); }

private slots:
    void init()
    {
        QGuiApplication::styleHints()->setCursorFlashTime(1000);
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_text = new QTextEdit(m_window.get());
        m_field = new QLineEdit(m_window.get());
        layout->addWidget(m_text);
        layout->addWidget(m_field);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_text->setFocus();
    }
    void cleanup() { m_window.reset(); }

    void stopsAfterTheTimeoutCountedFromTheLastKey()
    {
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        QLRYcaretBlinkTimeout timeout;
        clock.advance(QLRYcaretBlinkTimeout::TimeoutMs - 1000);
        QTest::keyClicks(m_text, QStringLiteral("ab"));
        clock.advance(QLRYcaretBlinkTimeout::TimeoutMs - 1000);
        QVERIFY(!timeout.isBlinkingStopped());
        QCOMPARE(flashTime(), 1000);
        clock.advance(1000);
        QVERIFY(timeout.isBlinkingStopped());
        QCOMPARE(flashTime(), 0);
        QCOMPARE(m_text->toPlainText(), QStringLiteral("ab"));
    }

    // What starts the blinking again, and the text still gets what was typed.
    void resumesOnInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("key") << "key";
        QTest::newRow("click") << "click";
        QTest::newRow("focus") << "focus";
    }
    void resumesOnInput()
    {
        QFETCH(QString, input);
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        QLRYcaretBlinkTimeout timeout;
        clock.advance(QLRYcaretBlinkTimeout::TimeoutMs);
        QCOMPARE(flashTime(), 0);
        if (input == QLatin1String("key")) {
            QTest::keyClick(m_text, Qt::Key_X);
            QCOMPARE(m_text->toPlainText(), QStringLiteral("x"));
        } else if (input == QLatin1String("click")) {
            QTest::mouseClick(m_text->viewport(), Qt::LeftButton);
        } else {
            m_field->setFocus();
            QVERIFY(m_field->hasFocus());
        }
        QVERIFY(!timeout.isBlinkingStopped());
        QCOMPARE(flashTime(), 1000);
        // And it stops again after the next pause.
        clock.advance(QLRYcaretBlinkTimeout::TimeoutMs);
        QCOMPARE(flashTime(), 0);
    }

    // A flash time set by someone else before the pause is the one that comes back; going away
    // leaves the carets blinking.
    void restoresTheFlashTimeItStopped()
    {
        qlry::ManualClock clock;
        qlry::ScopedClock installed(clock);
        {
            QLRYcaretBlinkTimeout timeout;
            QGuiApplication::styleHints()->setCursorFlashTime(600);
            clock.advance(QLRYcaretBlinkTimeout::TimeoutMs);
            QCOMPARE(flashTime(), 0);
            QTest::keyClick(m_text, Qt::Key_X);
            QCOMPARE(flashTime(), 600);
            clock.advance(QLRYcaretBlinkTimeout::TimeoutMs);
            QCOMPARE(flashTime(), 0);
        }
        QCOMPARE(flashTime(), 600);
    }

private:
    std::unique_ptr<QWidget> m_window;
    QTextEdit *m_text = nullptr;
    QLineEdit *m_field = nullptr;
};

QTEST_MAIN(TestCaretBlinkTimeout)
#include "tst_caretblinktimeout.moc"
