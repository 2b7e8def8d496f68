#pragma once

#include "platform/object.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <memory>

class QComboBox;
class QLineEdit;
class QListView;
class QPushButton;
class QTextEdit;
class QWidget;
class QLRYcustomObjectContainer;
class QLRYprojectDocument;
class QLRYprojectWC;
class QLRYviewsListModel;

namespace Ui {
class QLRYviewEditor;
}

// The view editor (viewEditor.ui): the project's ordinary views, with a name field to add
// one, a button to remove the selected one, and the kind of the selected view, which can be
// changed while the view holds no items. The project window keeps one and shows it again.
class QLRYviewEditorWC : public QObject
{
    Q_OBJECT
public:
    QLRYviewEditorWC(QLRYprojectDocument *document, QLRYprojectWC *projectWindow);
    ~QLRYviewEditorWC() override;

    QWidget *window() const;
    void showWindow();

    QLRYprojectDocument *owningDocument() const { return m_owningDoc; }
    // "Actor", "Chapter", "Scene", "Generic", "Submission", "Location", "Research".
    static QStringList itemTypes();
    // The document's views that are not smart views, in order.
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> nonSmartViews() const;
    std::shared_ptr<QLRYcustomObjectContainer> selectedView() const;
    void selectView(const std::shared_ptr<QLRYcustomObjectContainer> &view);
    // The kinds the selected view may take: none while it holds items; Actor, Scene and
    // Location only while no view has that kind.
    QStringList availableItemTypes() const;

    // Actions.
    void addCustomObject();
    void removeCustomObject();
    void selectItemType();
    void updateItemTypeDescription();
    void controlTextDidChange();

    QListView *customObjectsTable() const;
    QLineEdit *customObjectNameTextField() const;
    QComboBox *itemTypesPopup() const;
    QTextEdit *descriptionTextView() const;
    QPushButton *addViewButton() const;
    QPushButton *removeViewButton() const;

private:
    void registerNonSmartViews();
    void selectionChanged();
    void reloadItemTypes();

    QPointer<QWidget> m_window;
    std::unique_ptr<Ui::QLRYviewEditor> m_ui;
    QPointer<QLRYprojectDocument> m_owningDoc;
    QPointer<QLRYprojectWC> m_projectWindow;
    QLRYviewsListModel *m_customObjectsController = nullptr;
    // Follows whether the selected view holds items, which decides the kinds offered.
    std::shared_ptr<qlry::FunctionObserver> m_selectedWatch;
    std::weak_ptr<QLRYcustomObjectContainer> m_watchedView;
    bool m_reloading = false;
};
