/*
 * Lists the controller's annotations in a combo box and asks the controller to jump to the chosen
 * one. Items and m_annotations are built together in rebuild and share their indexes, which is how
 * a choice finds its annotation. Change signals from the controller are gathered into one rebuild
 * per turn of the event loop.
 */
#include "editor/annotations/qlrybookmarkspopup.h"

#include "editor/annotations/qlryannotationcontroller.h"

#include "model/items/qlryannotation.h"

#include <QTimer>

QLRYbookmarksPopup::QLRYbookmarksPopup(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("bookmarksPopup"));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    setToolTip(QCoreApplication::translate("Quillory", "Annotations"));
    // activated comes from a user's choice and not from setCurrentIndex, so rebuilding the list
    // does not move the text.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const auto annotation = annotationAt(index).as<QLRYannotation>();
        if (m_controller && annotation)
            m_controller->gotoBookmark(annotation);
    });
    rebuild();
}

void QLRYbookmarksPopup::setController(QLRYannotationController *controller)
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        // A rename types one letter at a time: the list is built again once the loop turns.
        connect(m_controller, &QLRYannotationController::annotationListChanged, this, [this] {
            // Five signals in one turn queue a single rebuild; the flag is cleared first, so a
            // later change can queue the next.
            if (m_rebuildQueued)
                return;
            m_rebuildQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildQueued = false;
                rebuild();
            });
        });
    rebuild();
}

qlry::Value QLRYbookmarksPopup::annotationAt(int index) const
{
    return index >= 0 && index < m_annotations.size() ? m_annotations.at(index) : qlry::Value();
}

void QLRYbookmarksPopup::rebuild()
{
    // Taken before the list is replaced, because the index means nothing in the new order.
    const qlry::Value current = annotationAt(currentIndex());
    m_annotations = m_controller ? m_controller->annotationList() : qlry::ValueList();
    blockSignals(true);
    clear();
    int keep = -1;
    for (int i = 0; i < m_annotations.size(); ++i) {
        const auto annotation = m_annotations.at(i).as<QLRYannotation>();
        const qlry::Value name = annotation ? annotation->name() : qlry::Value();
        // An item is added even when it has no usable name, to keep the indexes in step. Line
        // breaks in a name become single spaces.
        addItem(name.isString() ? name.toString().simplified() : QString());
        // Compared by identity, so two annotations of the same name are not confused and a renamed
        // one stays selected.
        if (m_annotations.at(i).isIdenticalTo(current))
            keep = i;
    }
    setCurrentIndex(keep >= 0 ? keep : (m_annotations.isEmpty() ? -1 : 0));
    setPlaceholderText(QCoreApplication::translate("Quillory", "No Annotations"));
    setEnabled(!m_annotations.isEmpty());
    blockSignals(false);
}
