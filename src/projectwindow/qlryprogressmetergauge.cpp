/*
 * Shows writing progress as a bar with a caption, either for the session or for the whole project.
 * Document changes, changed goal settings and the goal-met notice all lead to one refresh, which
 * reads the figures anew and sets the bar's range, value and text together. Clicking switches the
 * mode, while a double click and the context menu send commands through the command router or
 * reset the meter. No figures are kept here; the only state of its own is the mode and the time
 * for which the goal-met text shows.
 */
#include "projectwindow/qlryprogressmetergauge.h"

#include "controls/commandnames.h"
#include "controls/commandrouter.h"
#include "controls/qlryclickableprogressindicator.h"

#include "document/qlryprojectdocument.h"

#include "platform/localization.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Looks the text up under the one context "Quillory", so translations of these strings have to be
// filed there and not under the class name.
QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

// The counts are 64-bit but the bar takes int: 3000000000 becomes 2147483647, and a negative count
// becomes 0.
int clampedToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

QLRYprogressMeterGauge::QLRYprogressMeterGauge(QLRYprojectDocument &document, QWidget *parent)
    : QWidget(parent), m_document(&document), m_goalMetShown([this] { refresh(); })
{
    setObjectName(QStringLiteral("progressMeterView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 0);
    layout->setSpacing(2);
    m_indicator = new QLRYclickableProgressIndicator(this);
    m_indicator->setObjectName(QStringLiteral("progressMeter"));
    m_indicator->setTextVisible(true);
    m_indicator->setFixedWidth(190);
    m_indicator->setToolTip(translated("Click to switch between this session and the whole project; "
                               "double-click for the progress meter's settings."));
    // Makes the bar emit a request for the menu instead of handling it itself; the menu is built
    // in contextMenuRequested.
    m_indicator->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_indicator, 0, Qt::AlignHCenter);
    m_label = new QLabel(qlry::localizedString(QStringLiteral("Progress Meter")), this);
    m_label->setObjectName(QStringLiteral("progressMeterLabel"));
    m_label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_label);

    connect(m_indicator, &QLRYclickableProgressIndicator::clicked, this, &QLRYprogressMeterGauge::progressMeterToggleMode);
    connect(m_indicator, &QLRYclickableProgressIndicator::doubleClicked, this,
            &QLRYprogressMeterGauge::showProgressMeterPanel);
    connect(m_indicator, &QWidget::customContextMenuRequested, this, &QLRYprogressMeterGauge::contextMenuRequested);

    m_observer = std::make_unique<qlry::FunctionObserver>(
            [this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { refresh(); });
    // The first key feeds the session mode and the other two the project mode, but a change to one
    // of them refreshes whichever mode is showing.
    for (const QString &key : {QStringLiteral("progress"), QStringLiteral("totalWordCount"),
                               QStringLiteral("progressMeterProjectGoal")})
        document.addObserver(m_observer.get(), key);
    // Registered for this document only, so a goal met in another open project does not show here.
    m_goalMetToken = qlry::NotificationCenter::defaultCenter().addObserver(
            QLRYprogressMeterGoalMetNotification, &document, [this](const qlry::Notification &) {
                // Started before the refresh, which asks whether it is active; the other way round
                // the notice would not appear at once.
                m_goalMetShown.start(goalMetShownFor);
                refresh();
            });
    // The session goal and its units are user defaults and not part of the document, so observing
    // the document would miss them.
    connect(&qlry::UserDefaults::standard(), &qlry::UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("progressMeterGoal") || key == QLatin1String("progressMeterGoalUnits"))
            refresh();
    });
    refresh();
}

QLRYprogressMeterGauge::~QLRYprogressMeterGauge() = default;

void QLRYprogressMeterGauge::progressMeterToggleMode()
{
    m_mode = m_mode == Mode::Session ? Mode::Project : Mode::Session;
    // The caption is changed here and not in refresh(), so code that sets the mode has to set the
    // caption with it.
    m_label->setText(qlry::localizedString(m_mode == Mode::Session ? QStringLiteral("Progress Meter")
                                                                   : QStringLiteral("Project Goal")));
    refresh();
}

void QLRYprogressMeterGauge::showProgressMeterPanel()
{
    qlry::CommandRouter::instance().send(qlry::Commands::ShowProgressMeterPanel);
}

int QLRYprogressMeterGauge::shownValue() const
{
    return m_indicator->value();
}

int QLRYprogressMeterGauge::shownMaximum() const
{
    return m_indicator->maximum();
}

void QLRYprogressMeterGauge::refresh()
{
    QLRYprojectDocument *document = m_document;
    // Once the document is closed its figures are no longer read, and the bar keeps what it showed
    // last.
    if (!document || document->isClosed())
        return;
    qint64 value = 0;
    qint64 goal = 0;
    // Words is the unit for the project goal, and for a session whose units are neither pages nor
    // minutes.
    QString unit = translated("words");
    if (m_mode == Mode::Session) {
        value = document->progress();
        goal = qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("progressMeterGoal")).toInteger();
        const QString units = QLRYprojectDocument::progressMeterGoalUnits();
        if (units == QLatin1String("Pages"))
            unit = translated("pages");
        else if (units == QLatin1String("Minutes"))
            unit = translated("minutes");
    } else {
        value = document->totalWordCount();
        goal = document->progressMeterProjectGoal();
    }
    QString text;
    if (goal > 0) {
        m_indicator->setRange(0, clampedToInt(goal));
        // The bar stops at the goal while the text gives the true count: 1200 words towards a goal
        // of 1000 fill the bar and still read as 1200 of 1000. Both are compared as 64-bit numbers
        // before they are narrowed.
        m_indicator->setValue(clampedToInt(std::min(value, goal)));
        text = translated("%1 of %2 %3").arg(QLocale().toString(value), QLocale().toString(goal), unit);
    } else {
        // A range of 0 to 0 would make the bar a busy indicator.
        m_indicator->setRange(0, 1);
        // With no goal there is nothing to measure against, so the bar stays empty and only the
        // text carries the count, as in "350 words, no goal".
        m_indicator->setValue(0);
        text = translated("%1 %2, no goal").arg(QLocale().toString(value), unit);
    }
    // The notice belongs to the session goal; switching to the project while it is active hides
    // it, and switching back in time shows it again.
    if (m_mode == Mode::Session && m_goalMetShown.isActive())
        text = translated("Goal met! %1").arg(text);
    // The format takes %v, %m and %p itself.
    m_indicator->setFormat(QString(text).replace(QLatin1Char('%'), QStringLiteral("%%")));
}

void QLRYprogressMeterGauge::contextMenuRequested(const QPoint &position)
{
    // The menu can live on the stack because exec() below returns only after it has closed.
    QMenu menu(this);
    QAction *reset = menu.addAction(translated("Reset Progress Meter"));
    connect(reset, &QAction::triggered, this, [this] {
        // Checked when the entry is chosen, since events go on being handled while the menu is
        // open.
        if (m_document)
            m_document->resetProgressMeter();
    });
    menu.addAction(translated("Progress Meter Settings…"), this, &QLRYprogressMeterGauge::showProgressMeterPanel);
    menu.addAction(translated("Writing History…"), this,
                   [] { qlry::CommandRouter::instance().send(qlry::Commands::ShowWritingHistory); });
    // The position arrives in the bar's own coordinates, so the bar has to do the mapping and not
    // this widget.
    menu.exec(m_indicator->mapToGlobal(position));
}
