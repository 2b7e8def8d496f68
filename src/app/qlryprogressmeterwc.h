#pragma once

#include "document/qlryprojectdocument.h"

#include "platform/object.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLRYdefaultsBinding;
class QWidget;

namespace qlry {
class DocumentController;
}

namespace Ui {
class QuilloryProgressMeter;
}

// The progress meter's panel (progressMeter.ui), one per run: the session goal and its unit,
// the goal sound with a preview, the current project's goal and the reset of its session.
// Picking another unit posts "QLRYprogressMeterGoalUnitsChanged"; the stored units are always
// "Words", "Pages" and "Minutes".
class QLRYprogressMeterWC : public QObject
{
    Q_OBJECT
public:
    explicit QLRYprogressMeterWC(std::shared_ptr<qlry::DocumentController> documents);
    ~QLRYprogressMeterWC() override;

    QWidget *window() const { return m_window; }
    const Ui::QuilloryProgressMeter &ui() const { return *m_ui; }
    void showWindow();

    // The unit menu's entries, before localisation, and the unit stored for each.
    static QStringList progressMeterGoalUnits();
    static QStringList storedGoalUnits();
    // The theme's sounds, sorted.
    static QStringList availableSounds();
    // Plays the sound the pop-up shows.
    void playSelectedSound();
    void changeProgressMeterGoalUnits();
    // Commits the field being edited.
    void windowWillClose();

    // The project whose goal and session the panel shows: the current document.
    QLRYprojectDocument *shownDocument() const { return m_document; }

signals:
    void writingHistoryRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void currentDocumentChanged();
    void refreshDocument();
    void projectGoalEdited(int goal);

    QPointer<QWidget> m_window;
    std::unique_ptr<Ui::QuilloryProgressMeter> m_ui;
    std::shared_ptr<qlry::DocumentController> m_documents;
    QLRYdefaultsBinding *m_binding = nullptr;
    QPointer<QLRYprojectDocument> m_document;
    std::unique_ptr<qlry::FunctionObserver> m_documentObserver;
    bool m_loading = false;
};
