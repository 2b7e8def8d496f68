#pragma once

#include "document/qlrywritinghistory.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <memory>

class QLabel;
class QLRYprojectDocument;
class QWidget;

class QChart;
class QChartView;

// The writing history of one project: a bar chart of the words of the last 30 days (the net
// words, and the words written whatever was deleted), the days the goal was met picked out, the
// current streak of such days and the totals. It shows what the store keeps for the project's
// file and what this run has not yet handed over, read again each time the window comes to the
// front.
class QLRYwritingHistoryWC : public QObject
{
    Q_OBJECT
public:
    QLRYwritingHistoryWC();
    ~QLRYwritingHistoryWC() override;

    static constexpr int shownDays = 30;

    QWidget *window() const { return m_window; }
    void showWindowForDocument(QLRYprojectDocument *document);
    QLRYprojectDocument *document() const { return m_document; }
    void refresh();

    // What the window shows now (tests).
    QVector<QLRYwritingDay> shownDaysOfChart() const { return m_shown; }
    int streak() const { return m_streak; }
    QString summaryText() const;
    QChart *chart() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QChartView *m_chartView = nullptr;
    QLabel *m_streakLabel = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QPointer<QLRYprojectDocument> m_document;
    QVector<QLRYwritingDay> m_shown;
    int m_streak = 0;
};
