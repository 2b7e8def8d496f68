/*
 * Builds a toolbar from a list of identifiers and lets the user rearrange that list. An item
 * registered with addItem becomes an action in actionFor on first use and is then kept in
 * m_actions. All changes of layout go through setIdentifiers, which empties the bar and fills it
 * in the order given. Items and the allowed and default lists have to be in place before
 * restoreConfiguration, which filters the stored list by them and builds the bar. The dialog edits
 * a copy of the list and applies it only when accepted.
 */
#include "controls/qlryconfigurabletoolbar.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"

#include "platform/list.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QWidgetAction>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("Quillory", source);
}

bool isSpacer(const QString &identifier)
{
    // These three need no registered item and may stand in the bar more than once.
    return identifier == QLRYconfigurableToolBar::Separator || identifier == QLRYconfigurableToolBar::Space
           || identifier == QLRYconfigurableToolBar::FlexibleSpace;
}

} // namespace

QLRYconfigurableToolBar::QLRYconfigurableToolBar(const QString &identifier, QWidget *parent)
    : QToolBar(parent), m_identifier(identifier)
{
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // With this policy Qt emits the signal below for a right click instead of passing the event on
    // to the parent widget.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(text("Customize Toolbar…"), this, &QLRYconfigurableToolBar::runCustomizeDialog);
        menu.exec(mapToGlobal(at));
    });
    // Has no command, because actionFor connects this identifier straight to the dialog. An item
    // added later under the same identifier replaces this one.
    addItem(Item{Customize, text("Customize"), style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString(), {}});
    addItem(Item{Print, text("Print"), QIcon::fromTheme(QStringLiteral("document-print")), qlry::Commands::PrintDocument, {}});
    qlry::CommandRouter::instance().watchToolBar(this);
}

QLRYconfigurableToolBar::~QLRYconfigurableToolBar() = default;

QString QLRYconfigurableToolBar::configurationKey(const QString &toolbarIdentifier)
{
    // Part of the stored format: with another prefix or identifier, a layout saved earlier is no
    // longer found. Bars with the same identifier share one layout.
    return QStringLiteral("NSToolbar Configuration ") + toolbarIdentifier;
}

void QLRYconfigurableToolBar::addItem(const Item &item)
{
    for (Item &known : m_items) {
        if (known.identifier == item.identifier) {
            known = item;
            // Drops the action built from the old item, so that actionFor makes a new one from the
            // new data. Deleting an action also takes it off the bar, where the item appears again
            // the next time setIdentifiers lists it. If none was built yet, this deletes a null
            // pointer, which does nothing.
            delete m_actions.take(item.identifier);
            return;
        }
    }
    m_items.append(item);
}

bool QLRYconfigurableToolBar::hasItem(const QString &identifier) const
{
    if (isSpacer(identifier))
        return true;
    for (const Item &item : m_items)
        if (item.identifier == identifier)
            return true;
    return false;
}

QStringList QLRYconfigurableToolBar::allowedIdentifiers() const
{
    // Keeps the order of m_allowed but leaves out names without an item, so the dialog does not
    // offer what actionFor could not build.
    QStringList allowed;
    for (const QString &identifier : m_allowed)
        if (hasItem(identifier))
            allowed.append(identifier);
    return allowed;
}

QString QLRYconfigurableToolBar::labelFor(const QString &identifier) const
{
    if (identifier == Separator)
        return text("Separator");
    if (identifier == Space)
        return text("Space");
    if (identifier == FlexibleSpace)
        return text("Flexible Space");
    for (const Item &item : m_items)
        if (item.identifier == identifier)
            return item.label;
    // An unregistered identifier serves as its own label.
    return identifier;
}

QAction *QLRYconfigurableToolBar::actionFor(const QString &identifier)
{
    // An action is built once and reused, so a widget item keeps its contents when the layout
    // changes.
    if (QAction *action = m_actions.value(identifier))
        return action;
    const Item *found = nullptr;
    for (const Item &item : m_items)
        if (item.identifier == identifier)
            found = &item;
    // Callers get null for an unregistered identifier; setIdentifiers then shows nothing in its
    // place.
    if (!found)
        return nullptr;
    QAction *action = nullptr;
    // A widget takes precedence: the item's command is not bound on this branch.
    if (found->makeWidget) {
        auto *widgetAction = new QWidgetAction(this);
        QWidget *widget = found->makeWidget(this);
        widget->setToolTip(found->label);
        // The action now owns the widget and deletes it along with itself.
        widgetAction->setDefaultWidget(widget);
        action = widgetAction;
    } else {
        action = new QAction(found->icon, found->label, this);
        if (identifier == Customize)
            connect(action, &QAction::triggered, this, &QLRYconfigurableToolBar::runCustomizeDialog);
        else if (!found->command.isEmpty())
            qlry::CommandRouter::instance().bindAction(action, found->command);
    }
    // Plain actions got their label in the constructor; widget actions get it only here.
    action->setText(found->label);
    action->setToolTip(found->label);
    action->setObjectName(identifier);
    m_actions.insert(identifier, action);
    return action;
}

void QLRYconfigurableToolBar::setIdentifiers(const QStringList &identifiers, bool store)
{
    // Loops over a copy, since actions() returns the list by value. The actions are only taken off
    // the bar here, and those in m_actions live on for reuse.
    for (QAction *action : actions())
        removeAction(action);
    // Separators and spaces can repeat, so each one has its own action, made anew for every
    // layout. They are kept in m_transient only to be deleted here, and a space's widget goes with
    // its action.
    qDeleteAll(m_transient);
    m_transient.clear();
    // Keeps the list as given, including names that have no item at the moment; the dialog relies
    // on this to carry them over.
    m_shown = identifiers;
    for (const QString &identifier : identifiers) {
        if (identifier == Separator) {
            m_transient.append(addSeparator());
        } else if (identifier == Space || identifier == FlexibleSpace) {
            auto *space = new QWidget;
            // An expanding space takes up the width left over and so pushes later items towards
            // the end; a plain one is 16 pixels wide.
            if (identifier == FlexibleSpace)
                space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                space->setFixedWidth(16);
            auto *action = new QWidgetAction(this);
            action->setDefaultWidget(space);
            addAction(action);
            m_transient.append(action);
        } else if (QAction *action = actionFor(identifier)) {
            // A view item may stand in the bar once.
            if (!actions().contains(action))
                addAction(action);
        }
    }
    // Stores the identifiers as given, not just those that could be shown, so an item registered
    // in a later run finds its place again.
    if (store) {
        qlry::ValueList list;
        for (const QString &identifier : identifiers)
            list.append(qlry::Value(identifier));
        qlry::UserDefaults::standard().setObjectForKey(qlry::Value(qlry::List::make(list)),
                                                      configurationKey(m_identifier));
    }
    qlry::CommandRouter::instance().validateAllActions();
    emit configurationChanged();
}

void QLRYconfigurableToolBar::restoreConfiguration()
{
    const qlry::Value stored = qlry::UserDefaults::standard().objectForKey(configurationKey(m_identifier));
    QStringList identifiers;
    if (stored.isList()) {
        // Entries that are not strings or not allowed are skipped. With an empty m_allowed any
        // string passes.
        for (const qlry::Value &entry : stored.toList()->items())
            if (entry.isString() && (m_allowed.contains(entry.toString()) || m_allowed.isEmpty()))
                identifiers.append(entry.toString());
    }
    // A stored empty list counts as a layout and gives an empty bar; the defaults apply only when
    // no list is stored. Passing false leaves the stored value untouched, with the entries skipped
    // above still in it.
    setIdentifiers(stored.isList() ? identifiers : m_defaults, false);
}

QAction *QLRYconfigurableToolBar::actionForIdentifier(const QString &identifier) const
{
    // Only looks the action up: null until setIdentifiers has built it.
    return m_actions.value(identifier);
}

QWidget *QLRYconfigurableToolBar::widgetForIdentifier(const QString &identifier) const
{
    // The cast gives null for a plain action as well as for a missing one.
    auto *action = qobject_cast<QWidgetAction *>(m_actions.value(identifier));
    return action ? action->defaultWidget() : nullptr;
}

void QLRYconfigurableToolBar::runCustomizeDialog()
{
    // Lives on the stack and is the parent of the widgets below, which go with it when the method
    // returns.
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("customizeToolbarDialog"));
    dialog.setWindowTitle(text("Customize Toolbar"));
    auto *layout = new QGridLayout(&dialog);
    auto *allowed = new QListWidget(&dialog);
    allowed->setObjectName(QStringLiteral("allowedItems"));
    auto *shown = new QListWidget(&dialog);
    shown->setObjectName(QStringLiteral("toolbarItems"));
    // Rows can be dragged to a new place within this list; items get into it through the buttons.
    shown->setDragDropMode(QAbstractItemView::InternalMove);
    auto entry = [this](const QString &identifier) {
        auto *item = new QListWidgetItem(labelFor(identifier));
        item->setData(Qt::UserRole, identifier);
        // Does not build an action just for its icon, so an item that has not been in the bar yet
        // is listed without one.
        if (QAction *action = m_actions.value(identifier))
            item->setIcon(action->icon());
        return item;
    };
    for (const QString &identifier : allowedIdentifiers())
        allowed->addItem(entry(identifier));
    // Names without an item are left out of the list here and added back after the dialog is
    // accepted.
    for (const QString &identifier : m_shown)
        if (hasItem(identifier))
            shown->addItem(entry(identifier));
    auto *add = new QPushButton(text("Add"), &dialog);
    add->setObjectName(QStringLiteral("addButton"));
    auto *remove = new QPushButton(text("Remove"), &dialog);
    remove->setObjectName(QStringLiteral("removeButton"));
    auto *defaults = new QPushButton(text("Default Set"), &dialog);
    defaults->setObjectName(QStringLiteral("defaultsButton"));
    auto isShown = [shown](const QString &identifier) {
        for (int i = 0; i < shown->count(); ++i)
            if (shown->item(i)->data(Qt::UserRole).toString() == identifier)
                return true;
        return false;
    };
    connect(add, &QPushButton::clicked, &dialog, [=, this] {
        QListWidgetItem *chosen = allowed->currentItem();
        if (!chosen)
            return;
        const QString identifier = chosen->data(Qt::UserRole).toString();
        // Only separators and spaces may be added twice, as the bar holds any other action once.
        if (!isSpacer(identifier) && isShown(identifier))
            return;
        // Inserts below the current row and selects the new entry, so repeated adding keeps the
        // order: with row 2 current, the entry becomes row 3 and the next one row 4. With no
        // current row (-1) it goes to the top.
        shown->insertItem(shown->currentRow() + 1, entry(identifier));
        shown->setCurrentRow(shown->currentRow() + 1);
    });
    // The double click has already made its item the current one, which is what the Add button
    // takes.
    connect(allowed, &QListWidget::itemDoubleClicked, add, &QPushButton::click);
    // Deleting an item also removes it from the list; with nothing selected the pointer is null
    // and nothing happens.
    connect(remove, &QPushButton::clicked, &dialog, [shown] { delete shown->currentItem(); });
    // Changes only the dialog's list, so Cancel still leaves the bar as it was.
    connect(defaults, &QPushButton::clicked, &dialog, [=, this] {
        shown->clear();
        for (const QString &identifier : m_defaults)
            if (hasItem(identifier))
                shown->addItem(entry(identifier));
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(new QLabel(text("Available items"), &dialog), 0, 0);
    layout->addWidget(new QLabel(text("Toolbar"), &dialog), 0, 2);
    // Both lists span rows 1 to 4, beside the three buttons in rows 1 to 3.
    layout->addWidget(allowed, 1, 0, 4, 1);
    layout->addWidget(add, 1, 1);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(defaults, 3, 1);
    layout->addWidget(shown, 1, 2, 4, 1);
    layout->addWidget(buttons, 5, 0, 1, 3);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList identifiers;
    for (int i = 0; i < shown->count(); ++i)
        identifiers.append(shown->item(i)->data(Qt::UserRole).toString());
    // What the bar had but cannot show now (an item no one registered) is kept.
    for (const QString &identifier : m_shown)
        if (!hasItem(identifier) && !identifiers.contains(identifier))
            identifiers.append(identifier);
    // Names carried over by the loop above come after the listed ones, whatever place they had
    // before.
    setIdentifiers(identifiers);
}
