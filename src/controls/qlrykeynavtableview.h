#pragma once

#include <QPointer>
#include <QTableView>

#include <QMenu>

// The item tables: driven from the keyboard (Delete removes the selected row, the arrows,
// Home and End move a single selection, Return edits the first column, Option-Return adds a
// row) and showing its menu for the row under a right click, which it selects first. A row
// that is not selected is tinted with the colour of its item's status (the model answers the
// status name for StatusRole), drawn as a fully rounded band under the cells, and the tints
// follow the status list as the writer edits it.
class QLRYkeyNavTableView : public QTableView
{
    Q_OBJECT
public:
    // The model's role for a row's status name (any column).
    static constexpr int StatusRole = Qt::UserRole + 0x51;

    explicit QLRYkeyNavTableView(QWidget *parent = nullptr);

    // Whether rows are tinted by status (the list view variant is not).
    void setDrawsStatusTint(bool draws);
    bool drawsStatusTint() const { return m_drawsTint; }
    // The tint of a row: the colour of its status's colour name; clear for none.
    QColor tintForRow(int row) const;

    // A list view variant has no new-row command: Option-Return does nothing there.
    void setAllowsNewRows(bool allows) { m_allowsNewRows = allows; }
    bool allowsNewRows() const { return m_allowsNewRows; }

    void setContextMenu(QMenu *menu) { m_menu = menu; }
    QMenu *contextMenu() const { return m_menu; }

    // Selects the row alone and scrolls it into view.
    void selectRowAlone(int row);
    // Starts editing column 0 of the row with nothing of the text selected.
    void editRow(int row);

signals:
    void deleteRowRequested(int row);
    void addNewRowRequested();
    // The menu is about to be shown for a right click (after the row under it was selected).
    void contextMenuRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int selectedRow() const;

    QPointer<QMenu> m_menu;
    bool m_allowsNewRows = true;
    bool m_drawsTint = true;
};
