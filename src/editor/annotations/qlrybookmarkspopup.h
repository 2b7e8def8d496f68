#pragma once

#include "platform/value.h"

#include <QComboBox>
#include <QPointer>

class QLRYannotationController;

// The bookmarks pop-up of a chapter editor (toolbar item "bookmarksItem"): the controller's
// annotation list by name, each item standing for its annotation; choosing one jumps to it.
class QLRYbookmarksPopup : public QComboBox
{
    Q_OBJECT
public:
    explicit QLRYbookmarksPopup(QWidget *parent = nullptr);

    void setController(QLRYannotationController *controller);
    // The annotation an item stands for.
    qlry::Value annotationAt(int index) const;

private:
    void rebuild();

    QPointer<QLRYannotationController> m_controller;
    qlry::ValueList m_annotations;
    bool m_rebuildQueued = false;
};
