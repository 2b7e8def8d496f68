#pragma once

#include "editor/textutilities/qlrywordfrequencymodel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace Ui {
class QLRYwordFrequency;
}

// The word frequency window: every word of one or more chapter texts with the number of times
// it occurs, most frequent first, with a filter field; double-clicking a word (or Return on
// it) asks the opener to find it in the chapter. The counts are those of the texts when the
// window opened.
class QLRYwordFrequencyController : public QObject
{
    Q_OBJECT
public:
    using FindHandler = std::function<void(const QString &word)>;

    // The window belongs to owner (a project or editor window, above which it stays), and goes
    // when it is closed or when owner goes.
    QLRYwordFrequencyController(const QStringList &texts, const QString &subject, QWidget *owner = nullptr);
    ~QLRYwordFrequencyController() override;

    // Opens the window for owner, closing the one owner showed before: one at a time.
    static QLRYwordFrequencyController *showForWindow(QWidget *owner, const QStringList &texts, const QString &subject,
                                                      FindHandler find);
    // The window owner shows now, if any.
    static QLRYwordFrequencyController *shownForWindow(const QWidget *owner);

    QWidget *window() const { return m_window; }
    QTableView *table() const;
    QLineEdit *filterField() const;
    QLabel *summaryLabel() const;
    QLRYwordFrequencyModel *model() const { return m_model; }
    void setFindHandler(FindHandler find) { m_find = std::move(find); }

    void showWindow();
    // Asks for the word of the row to be found.
    void findWordAtRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectFirstRow();

    std::unique_ptr<Ui::QLRYwordFrequency> m_ui;
    QPointer<QWidget> m_window;
    QLRYwordFrequencyModel *m_model = nullptr;
    FindHandler m_find;
};
