/*
 * Shows one project's daily word counts as a bar chart, with the current streak and the totals in
 * two labels under their own names. The work is in refresh(), which reads the days from the
 * document, cuts them to the period shown, builds a whole new chart and puts it in place of the
 * old one. It runs when the window is opened for a document and again whenever the window is
 * activated, which the event filter notices. The document is held by a guarded pointer, so a
 * deleted project is treated like a closed one.
 */
#include "qlrywritinghistorywc.h"
#include "qlrywindowplacement.h"

#include "ui_writingHistory.h"

#include "document/qlryprojectdocument.h"

#include "platform/clock.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>

namespace {
// The text in the application's language, looked up in the "Quillory" context; a text without a
// translation comes back as it was given.
QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

// A goal-met day's bars, in the colour the status list gives "Green".
const QColor goalMetColor(156, 242, 77);
const QColor netColor(93, 157, 255);
const QColor grossColor(181, 181, 181);
} // namespace

QLRYwritingHistoryWC::QLRYwritingHistoryWC() : m_window(new QWidget)
{
    // The form object is only needed while the window is built. The widgets it makes belong to the
    // window, so the pointers kept here are valid as long as m_window is.
    Ui::QuilloryWritingHistory ui;
    ui.setupUi(m_window);
    m_chartView = ui.chartView;
    m_streakLabel = ui.streakLabel;
    m_summaryLabel = ui.summaryLabel;
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_window->installEventFilter(this);
}

QLRYwritingHistoryWC::~QLRYwritingHistoryWC()
{
    // m_window turns null when something else destroys the window first, and deleting null does
    // nothing.
    delete m_window;
}

QChart *QLRYwritingHistoryWC::chart() const
{
    return m_chartView->chart();
}

void QLRYwritingHistoryWC::showWindowForDocument(QLRYprojectDocument *document)
{
    // The order matters: refresh() reads m_document, and the placement ignores a window that is
    // already visible, so it has to come before show().
    m_document = document;
    refresh();
    QLRYwindowPlacement::placeOverActiveWindowOnFirstShow(m_window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool QLRYwritingHistoryWC::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate)
        refresh();
    // The event is only watched, not consumed, so the window still handles its own activation.
    return QObject::eventFilter(watched, event);
}

QString QLRYwritingHistoryWC::summaryText() const
{
    return m_summaryLabel->text();
}

void QLRYwritingHistoryWC::refresh()
{
    QLRYprojectDocument *document = m_document;
    const QDate today = qlry::Clock::current().now().date();
    QVector<QLRYwritingDay> days;
    QString problem;
    if (!document || document->isClosed()) {
        problem = translated("The project is closed.");
    } else {
        m_window->setWindowTitle(translated("Writing History — %1").arg(document->displayName()));
        qlry::Result<QVector<QLRYwritingDay>> read = document->writingHistoryDays();
        if (read)
            days = *read;
        else
            problem = read.errorString();
    }
    // Worked out even when reading failed and there are no days. The chart title below takes the
    // first and the last entry, so lastDays must give at least one day for an empty history too.
    m_shown = QLRYwritingHistory::lastDays(days, today, shownDays);
    m_streak = QLRYwritingHistory::currentStreak(days, today);

    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *net = new QBarSet(translated("Net words"));
    auto *gross = new QBarSet(translated("Words written"));
    net->setColor(netColor);
    gross->setColor(grossColor);
    // A bar set has one colour for its bars. Selecting the bars of the goal-met days, by their
    // index in the set, is what gives single bars another colour.
    net->setSelectedColor(goalMetColor);
    QStringList labels;
    qint64 low = 0;
    qint64 high = 0;
    qint64 totalNet = 0;
    qint64 totalGross = 0;
    int goalDays = 0;
    QList<int> metIndexes;
    for (int i = 0; i < m_shown.size(); ++i) {
        const QLRYwritingDay &day = m_shown.at(i);
        net->append(double(day.netWords));
        gross->append(double(day.grossWords));
        // The day of the month under each pair of bars; the title names the months.
        labels.append(QString::number(day.date.day()));
        // Both limits start at 0, so the axis always takes in the zero line. A day with 300 words
        // written and 420 deleted has a net of -120 and stretches the range to -120 to 300.
        low = std::min(low, day.netWords);
        high = std::max({high, day.netWords, day.grossWords});
        totalNet += day.netWords;
        totalGross += day.grossWords;
        if (day.goalMet) {
            ++goalDays;
            metIndexes.append(i);
        }
    }
    net->selectBars(metIndexes);
    auto *series = new QBarSeries;
    series->setBarWidth(0.8);
    // The order of appending is the order within each pair: words written on the left, net words
    // on the right.
    series->append(gross);
    series->append(net);
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(labels);
    QFont small = axisX->labelsFont();
    // Two points smaller than the default so that the labels fit side by side, but at least 6: 9
    // becomes 7, and 7 becomes 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
    axisX->setLabelsFont(small);
    // An axis has to be in the chart before a series can be attached to it, and so has the series.
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    // Without the floor of 10 a period without words would give an axis from 0 to 0.
    axisY->setRange(double(low), double(std::max<qint64>(high, 10)));
    axisY->setLabelFormat(QStringLiteral("%d"));
    axisY->applyNiceNumbers();
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->setAlignment(Qt::AlignBottom);
    const QLocale locale;
    chart->setTitle(translated("The last %1 days: %2 to %3")
                            .arg(shownDays)
                            .arg(locale.toString(m_shown.first().date, QStringLiteral("d MMM yyyy")),
                                 locale.toString(m_shown.last().date, QStringLiteral("d MMM yyyy"))));
    // The view takes over the new chart and gives up the old one without deleting it, so each
    // refresh would leak a chart if it were not deleted here.
    QChart *old = m_chartView->chart();
    m_chartView->setChart(chart);
    delete old;

    m_streakLabel->setText(m_streak == 1 ? translated("Current streak: 1 day on which the goal was met")
                                         : translated("Current streak: %1 days on which the goal was met")
                                                   .arg(locale.toString(m_streak)));
    // On a failure the chart is drawn without the project's days and the reason stands where the
    // totals would be.
    if (!problem.isEmpty()) {
        m_summaryLabel->setText(problem);
        return;
    }
    m_summaryLabel->setText(translated("In the last %1 days: %2 words written, %3 net; the goal met on %4 of them. "
                                       "Bars in green are days the goal was met.")
                                    .arg(shownDays)
                                    .arg(locale.toString(totalGross), locale.toString(totalNet),
                                         locale.toString(goalDays)));
}
