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
class QTableWidget;
class QWidget;
class QLRYcustomObjectContainer;
class QLRYfilter;
class QLRYgenericViewController;
class QLRYprojectDocument;
class QLRYprojectWC;

namespace Ui {
class QLRYsmartviewEditor;
}

// The smart view editor (smartviewEditor.ui): name, source view, matching mode and the
// conditions of one smart view. Every change is applied at once to the list the project window
// shows. Opened on an ordinary view it collects conditions over that view, and Save makes a
// smart view of them.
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
    QTableWidget *rulesTable() const;
    QProgressBar *spinner() const;
    // The cells of a condition's row.
    QComboBox *propertyPopupAt(int row) const;
    QComboBox *operatorPopupAt(int row) const;
    QLineEdit *criteriaFieldAt(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void fillRow(int row, const std::shared_ptr<QLRYfilter> &filter);
    void fillOperatorPopup(int row, const std::shared_ptr<QLRYfilter> &filter);
    void updateCompletions(int row);
    void startEditingCriteria();
    int rowOfFilter(const QLRYfilter *filter) const;
    int rowOfCellWidget(const QWidget *widget) const;
    void nameEditingFinished();
    void documentViewsChanged();

    QPointer<QWidget> m_window;
    std::unique_ptr<Ui::QLRYsmartviewEditor> m_ui;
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
