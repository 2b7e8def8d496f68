#pragma once

#include "platform/classinfo.h"
#include "platform/list.h"
#include "platform/object.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QWidget;
class QLRYconditionDelegate;
class QLRYconditionsModel;
class QLRYcustomObjectContainer;
class QLRYfilter;
class QLRYgenericViewController;
class QLRYprojectDocument;
class QLRYprojectWC;

namespace Ui {
class QLRYsmartviewEditor;
}

// The smart view editor (smartviewEditor.ui): name, source view, matching mode and the
// conditions of one smart view, shown by a model of the conditions whose cells are edited
// through a delegate (pop-ups for property and operator, a field for the criteria). Every
// change is applied at once to the list the project window shows. Opened on an ordinary view it
// collects conditions over that view, and Save makes a smart view of them.
class QLRYsmartViewWC : public QObject, public qlry::Observer
{
    Q_OBJECT
public:
    QLRYsmartViewWC(std::shared_ptr<QLRYcustomObjectContainer> container, QLRYprojectWC *projectWindow);
    ~QLRYsmartViewWC() override;

    QWidget *window() const;
    void showWindow();

    std::shared_ptr<QLRYcustomObjectContainer> currentContainer() const { return m_currentContainer; }
    // The conditions listed: the smart view's own, or those collected over an ordinary view.
    qlry::ListRef filters() const;
    // The last selected condition, or nothing.
    std::shared_ptr<QLRYfilter> selectedFilter() const;
    void selectFilterAtIndex(int index);

    QLRYgenericViewController *activeViewController() const;
    // The document's ordinary views, in order, without the edited one.
    QVector<std::shared_ptr<QLRYcustomObjectContainer>> sourceContainers() const;
    static QStringList smartViewTypes();
    QStringList propertyNames() const;
    // The operators of the selected condition's property (cached until the property changes).
    QStringList operators();
    const qlry::ClassInfo *objectClass() const { return m_objectClass; }
    void setObjectClass(const qlry::ClassInfo *objectClass);
    QStringList currentCriteriaCompletions() const;
    QStringList criteriaCompletionsForPropertyName(const QString &propertyName) const;

    // Actions.
    void addFilterAction();
    void removeFilterAction();
    void removeAllFilters();
    void removeAllObservers();
    void performFilterAction();
    void setSourceContainer();
    void setSmartViewType();
    void selectPropertyName();
    void selectOperator();
    void saveSmartView();
    void controlTextDidChange();
    // Takes a name being typed for the smart view, and the cell being typed in.
    void commitEditing();

    void observeValueForKeyPath(const QString &keyPath, qlry::Object *object, const qlry::KeyValueChange &change,
                                void *context) override;

    QLineEdit *nameTextField() const;
    QComboBox *sourceContainerPopup() const;
    QComboBox *smartViewTypePopup() const;
    QPushButton *saveButton() const;
    QPushButton *addFilterButton() const;
    QPushButton *removeFilterButton() const;
    QTableView *rulesTable() const;
    QLRYconditionsModel *conditionsModel() const { return m_model; }
    QProgressBar *spinner() const;
    // Starts editing a cell of a condition's row, as a click on it does, and answers the
    // editor (which has the focus): a pop-up for property and operator, a field for criteria.
    QWidget *editCell(int row, int column);

private:
    bool isOrdinaryView() const;
    QLRYprojectDocument *document() const;
    void observeFilter(const std::shared_ptr<QLRYfilter> &filter);
    void stopObservingFilter(const std::shared_ptr<QLRYfilter> &filter);
    void markChanged();
    void rearrangeShownList();
    void startSpinner();
    void stopSpinner();
    void fillSourcePopup();
    void reloadRules();
    void choiceMade(int row, int column);
    void startEditingCriteria();
    int rowOfFilter(const QLRYfilter *filter) const;
    void nameEditingFinished();
    void documentViewsChanged();

    QPointer<QWidget> m_window;
    std::unique_ptr<Ui::QLRYsmartviewEditor> m_ui;
    QLRYconditionsModel *m_model = nullptr;
    QLRYconditionDelegate *m_delegate = nullptr;
    QPointer<QLRYprojectWC> m_projectWindow;
    std::shared_ptr<QLRYcustomObjectContainer> m_currentContainer;
    // The conditions of an ordinary view: kept here, since an ordinary view has none of its own.
    qlry::ListRef m_draftFilters;
    QVector<std::shared_ptr<QLRYfilter>> m_observedFilters;
    const qlry::ClassInfo *m_objectClass = nullptr;
    QStringList m_operators;
    int m_spinning = 0;
    int m_filling = 0;
    bool m_detached = false;
};
