#pragma once

#include "platform/clock.h"
#include "platform/notificationcenter.h"
#include "platform/object.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLRYclickableProgressIndicator;
class QLRYprojectDocument;

// The progress meter in the project window's toolbar: a clickable bar with its label beneath.
// It shows the session (the document's progress against "progressMeterGoal", labelled
// "Progress Meter") or the project (the total word count against the project goal, labelled
// "Project Goal"). A single click switches between the two once the double-click interval has
// passed; a double click asks for the progress meter's panel instead. Every window starts on
// the session. For a few seconds after the goal is met the bar says so, for writers who have
// the sound off or no sound at all.
class QLRYprogressMeterGauge : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Session, Project };

    explicit QLRYprogressMeterGauge(QLRYprojectDocument &document, QWidget *parent = nullptr);
    ~QLRYprogressMeterGauge() override;

    Mode mode() const { return m_mode; }
    // The label under the bar: the localised "Progress Meter" or "Project Goal".
    QString label() const { return m_label->text(); }
    QLRYclickableProgressIndicator *indicator() const { return m_indicator; }

    // Switches between the session and the project.
    void progressMeterToggleMode();
    // Sends the command that shows the progress meter's panel.
    void showProgressMeterPanel();

    // The bar's value and maximum now, as shown.
    int shownValue() const;
    int shownMaximum() const;
    bool showsGoalMet() const { return m_goalMetShown.isActive(); }
    static constexpr int goalMetShownFor = 5000; // milliseconds

private:
    void refresh();
    void contextMenuRequested(const QPoint &position);

    QPointer<QLRYprojectDocument> m_document;
    QLRYclickableProgressIndicator *m_indicator = nullptr;
    QLabel *m_label = nullptr;
    Mode m_mode = Mode::Session;
    std::unique_ptr<qlry::FunctionObserver> m_observer;
    qlry::NotificationToken m_goalMetToken;
    qlry::Timer m_goalMetShown;
};
