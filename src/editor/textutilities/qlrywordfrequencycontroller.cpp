/*
 * Counts the words of the given texts once, lists them in a window of its own and hands a chosen
 * word to a callback. The constructor builds window, model and connections; showForWindow first
 * removes the owner's earlier window, then sets the callback before showing the new one. Filter
 * text goes to the model, after which the first row is selected again. Double click and Return
 * both end in findWordAtRow, which asks the model for the word, so row numbers are always those of
 * the current filter and order.
 */
#include "editor/textutilities/qlrywordfrequencycontroller.h"

#include "ui_wordFrequency.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTableView>

namespace {

// shownForWindow finds the window by this object name, so it has to match the name that setupUi
// gives the window.
const char *const windowName = "wordFrequencyWindow";

QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

} // namespace

QLRYwordFrequencyController::QLRYwordFrequencyController(const QStringList &texts, const QString &subject, QWidget *owner)
    : m_ui(std::make_unique<Ui::QLRYwordFrequency>())
{
    m_window = new QWidget(owner, Qt::Window);
    m_ui->setupUi(m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    // The window owns its controller: closing it or its owner ends both.
    setParent(m_window);
    m_window->setWindowTitle(subject.isEmpty() ? translated("Word Frequency")
                                               : translated("Word Frequency — %1").arg(subject));

    QLRYwordFrequency counts;
    // The views point into the strings of texts, which outlive this call, so no text is copied for
    // counting.
    counts.addTexts(QList<QStringView>(texts.begin(), texts.end()));
    m_model = new QLRYwordFrequencyModel(this);
    m_model->setWords(counts.entries());
    const QLocale locale;
    // The totals cover all the texts and are written once, so filtering the table leaves them
    // unchanged.
    m_ui->summaryLabel->setText(translated("%1 words, %2 different")
                                    .arg(locale.toString(counts.totalWordCount()),
                                         locale.toString(counts.distinctWordCount())));

    QTableView *view = m_ui->wordFrequencyTable;
    view->setModel(m_model);
    view->horizontalHeader()->setSectionResizeMode(QLRYwordFrequencyModel::WordColumn, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(QLRYwordFrequencyModel::FrequencyColumn,
                                                   QHeaderView::ResizeToContents);
    // A list to run the eye down: one line of text a row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    // Leads to the model's sort and sets the header's sort indicator to match.
    view->sortByColumn(QLRYwordFrequencyModel::FrequencyColumn, Qt::DescendingOrder);
    // A double click or Return on a row (not "activated", which some styles give a single
    // click and others none for a double click).
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { findWordAtRow(index.row()); });
    // The filter sees Return before the table does, which lets eventFilter keep it from the
    // table's own key handling.
    view->installEventFilter(this);
    connect(m_ui->filterField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setFilterText(text);
        selectFirstRow();
    });
    // The window has no menus of its own: Close and Escape close it.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(keys, m_window), &QShortcut::activated, m_window, &QWidget::close);
    // Comes after the sort, so the row selected is the most frequent word.
    selectFirstRow();
}

QLRYwordFrequencyController::~QLRYwordFrequencyController() = default;

QLRYwordFrequencyController *QLRYwordFrequencyController::shownForWindow(const QWidget *owner)
{
    if (!owner)
        return nullptr;
    // Only direct children are searched, so a window belonging to a nested widget is not taken for
    // owner's. The controller is found in turn because the constructor made it a child of its
    // window.
    for (QWidget *window : owner->findChildren<QWidget *>(QString::fromLatin1(windowName), Qt::FindDirectChildrenOnly))
        if (auto *controller = window->findChild<QLRYwordFrequencyController *>(QString(), Qt::FindDirectChildrenOnly))
            return controller;
    return nullptr;
}

// Without an owner there is no earlier window to look up, so each call then opens a further one.
QLRYwordFrequencyController *QLRYwordFrequencyController::showForWindow(QWidget *owner, const QStringList &texts,
                                                                        const QString &subject, FindHandler find)
{
    if (QLRYwordFrequencyController *previous = shownForWindow(owner)) {
        // Gone now, not at the next turn of the loop: the new window takes its place at once.
        previous->window()->setAttribute(Qt::WA_DeleteOnClose, false);
        previous->window()->close();
        // The controller is a child of the window and goes with it, so previous must not be used
        // after this.
        delete previous->window();
    }
    auto *controller = new QLRYwordFrequencyController(texts, subject, owner);
    controller->setFindHandler(std::move(find));
    controller->showWindow();
    return controller;
}

QTableView *QLRYwordFrequencyController::table() const
{
    return m_ui->wordFrequencyTable;
}

QLineEdit *QLRYwordFrequencyController::filterField() const
{
    return m_ui->filterField;
}

QLabel *QLRYwordFrequencyController::summaryLabel() const
{
    return m_ui->summaryLabel;
}

void QLRYwordFrequencyController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // With the focus on the table, the arrow keys and Return work at once from the row already
    // selected.
    table()->setFocus();
}

void QLRYwordFrequencyController::selectFirstRow()
{
    QTableView *view = table();
    // Reached when the filter matches no word or the texts held none.
    if (m_model->rowCount() == 0) {
        view->clearSelection();
        return;
    }
    // selectRow also makes the row current, and the current index is what Return reads in
    // eventFilter.
    view->selectRow(0);
    view->scrollToTop();
}

bool QLRYwordFrequencyController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (table()->currentIndex().isValid())
                findWordAtRow(table()->currentIndex().row());
            // Return is swallowed even when no row is current; other keys go on to the table.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void QLRYwordFrequencyController::findWordAtRow(int row)
{
    const QString word = m_model->wordAtRow(row);
    // The word is empty for a row outside the table. The test of m_find matters as well: calling
    // an empty std::function throws.
    if (!word.isEmpty() && m_find)
        m_find(word);
}
