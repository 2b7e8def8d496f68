#pragma once

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QVector>

#include <functional>

class QAction;
class QWidgetAction;

// A toolbar whose items the writer chooses. Items are known by identifier; the bar shows the
// default items until the writer customises it (the toolbar's context menu, or the customise
// item), and the chosen identifiers are kept in the user defaults under
// "NSToolbar Configuration <toolbar identifier>", so every window with that toolbar shares them.
// Command items are bound to their command through the CommandRouter, which validates them.
class QLRYconfigurableToolBar : public QToolBar
{
    Q_OBJECT
public:
    inline static const QString Separator = QStringLiteral("NSToolbarSeparatorItem");
    inline static const QString Space = QStringLiteral("NSToolbarSpaceItem");
    inline static const QString FlexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");
    inline static const QString Customize = QStringLiteral("NSToolbarCustomizeToolbarItem");
    inline static const QString Print = QStringLiteral("NSToolbarPrintItem");

    struct Item
    {
        QString identifier;
        // The label, tool tip and palette label.
        QString label;
        QIcon icon;
        // Sent when the item is clicked; empty for a view item.
        QString command;
        // A view item's widget, made once for the bar (which owns it).
        std::function<QWidget *(QWidget *parent)> makeWidget;
    };

    QLRYconfigurableToolBar(const QString &identifier, QWidget *parent = nullptr);
    ~QLRYconfigurableToolBar() override;

    QString identifier() const { return m_identifier; }
    static QString configurationKey(const QString &toolbarIdentifier);

    // The items this bar can show; separators, spaces, the customise and print items are
    // known already. Identifiers without an item are left out of the bar.
    void addItem(const Item &item);
    bool hasItem(const QString &identifier) const;
    void setAllowedIdentifiers(const QStringList &identifiers) { m_allowed = identifiers; }
    QStringList allowedIdentifiers() const;
    void setDefaultIdentifiers(const QStringList &identifiers) { m_defaults = identifiers; }
    QStringList defaultIdentifiers() const { return m_defaults; }

    // What the bar shows, in order (items it has no item for are kept in the configuration).
    QStringList identifiers() const { return m_shown; }
    // Shows the identifiers and, when store is set, keeps them in the defaults.
    void setIdentifiers(const QStringList &identifiers, bool store = true);
    // Shows the stored configuration, or the default items.
    void restoreConfiguration();
    // Rebuilds the bar from the same identifiers (an item was added later).
    void reload() { setIdentifiers(m_shown, false); }

    QAction *actionForIdentifier(const QString &identifier) const;
    QWidget *widgetForIdentifier(const QString &identifier) const;

    // The small customise dialog: the allowed items on one side, the bar's on the other.
    void runCustomizeDialog();

signals:
    void configurationChanged();

private:
    QAction *actionFor(const QString &identifier);
    QString labelFor(const QString &identifier) const;

    QString m_identifier;
    QVector<Item> m_items;
    QHash<QString, QAction *> m_actions; // one per item, kept while the bar lives
    QList<QAction *> m_transient;       // separators and spaces of the current build
    QStringList m_allowed;
    QStringList m_defaults;
    QStringList m_shown;
};
