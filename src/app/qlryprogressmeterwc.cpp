/*
 * Runs the progress meter window, which shows the session's progress in the current project and
 * edits the writing goals. Session goal, units and sound are application-wide defaults reached
 * through the binding, while the project goal belongs to the document. One observer is moved from
 * document to document as the current one changes, and its notices, edits of the defaults and
 * showing the window all end in refreshDocument. That method rewrites the labels and enables the
 * project controls only while a project is open.
 */
#include "qlryprogressmeterwc.h"

#include "qlrydefaultsbinding.h"
#include "qlrysoundplayer.h"
#include "qlrywindowplacement.h"
#include "ui_progressMeter.h"

#include "document/documentcontroller.h"

#include "platform/localization.h"
#include "platform/notificationcenter.h"
#include "platform/sound/soundservice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QSignalBlocker>
#include <QWidget>

namespace {
QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}
} // namespace

QLRYprogressMeterWC::QLRYprogressMeterWC(std::shared_ptr<qlry::DocumentController> documents)
    : m_window(new QWidget(nullptr, Qt::Tool)), m_ui(std::make_unique<Ui::QuilloryProgressMeter>()),
      m_documents(std::move(documents))
{
    m_ui->setupUi(m_window);
    m_window->installEventFilter(this);
    m_binding = new QLRYdefaultsBinding(this);

    const QStringList entries = progressMeterGoalUnits();
    const QStringList stored = storedGoalUnits();
    // The two lists are matched by index: entry 0 shows the localized "WORDS_GOAL_UNIT" and
    // carries "Words" as its data.
    for (int i = 0; i < entries.size(); ++i)
        m_ui->unitCombo->addItem(qlry::localizedString(entries.at(i)), stored.at(i));
    for (const QString &sound : availableSounds())
        m_ui->soundCombo->addItem(sound, sound);

    // The combo boxes are filled before they are bound, so the stored choice has an entry to
    // select.
    m_binding->bindSpinBox(m_ui->goalSpin, QStringLiteral("progressMeterGoal"));
    m_binding->bindComboBox(m_ui->unitCombo, QStringLiteral("progressMeterGoalUnits"));
    m_binding->bindCheckBox(m_ui->playSoundCheck, QStringLiteral("progressMeterPlayCompletionSound"));
    m_binding->bindComboBox(m_ui->soundCombo, QStringLiteral("progressMeterCompletionSound"));
    // A change of units is announced to the rest of the application as well; any edited key
    // redraws this window, whose text depends on goal and units.
    connect(m_binding, &QLRYdefaultsBinding::edited, this, [this](const QString &key) {
        if (key == QLatin1String("progressMeterGoalUnits"))
            changeProgressMeterGoalUnits();
        refreshDocument();
    });
    // The play button needs both the check box and at least one sound in the list. Run once by
    // hand below, since toggled reports only later changes.
    auto soundEnabled = [this] {
        m_ui->soundCombo->setEnabled(m_ui->playSoundCheck->isChecked());
        m_ui->playButton->setEnabled(m_ui->playSoundCheck->isChecked() && m_ui->soundCombo->count() > 0);
    };
    connect(m_ui->playSoundCheck, &QCheckBox::toggled, this, soundEnabled);
    soundEnabled();

    connect(m_ui->playButton, &QPushButton::clicked, this, &QLRYprogressMeterWC::playSelectedSound);
    connect(m_ui->resetButton, &QPushButton::clicked, this, [this] {
        if (m_document)
            m_document->resetProgressMeter();
    });
    connect(m_ui->historyButton, &QPushButton::clicked, this, &QLRYprogressMeterWC::writingHistoryRequested);
    connect(m_ui->projectGoalSpin, &QSpinBox::valueChanged, this, &QLRYprogressMeterWC::projectGoalEdited);
    // Must exist before currentDocumentChanged runs at the end of the constructor, which registers
    // it with the document.
    m_documentObserver = std::make_unique<qlry::FunctionObserver>(
            [this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { refreshDocument(); });
    if (m_documents)
        connect(m_documents.get(), &qlry::DocumentController::currentDocumentChanged, this,
                &QLRYprogressMeterWC::currentDocumentChanged);
    currentDocumentChanged();
}

QLRYprogressMeterWC::~QLRYprogressMeterWC()
{
    // The document may live longer than this window, so the observer is taken off both keys before
    // it is destroyed.
    if (m_document)
        for (const QString &key : {QStringLiteral("progress"), QStringLiteral("progressMeterProjectGoal")})
            m_document->removeObserver(m_documentObserver.get(), key);
    delete m_window;
}

QStringList QLRYprogressMeterWC::progressMeterGoalUnits()
{
    return {QStringLiteral("WORDS_GOAL_UNIT"), QStringLiteral("Pages"), QStringLiteral("Minutes")};
}

// The order must match progressMeterGoalUnits, as the constructor pairs the two lists by position.
QStringList QLRYprogressMeterWC::storedGoalUnits()
{
    return {QStringLiteral("Words"), QStringLiteral("Pages"), QStringLiteral("Minutes")};
}

QStringList QLRYprogressMeterWC::availableSounds()
{
    return qlry::SoundService::instance().availableSoundNames();
}

void QLRYprogressMeterWC::showWindow()
{
    m_binding->refresh();
    refreshDocument();
    QLRYwindowPlacement::placeOverActiveWindowOnFirstShow(m_window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void QLRYprogressMeterWC::playSelectedSound()
{
    const QString name = m_ui->soundCombo->currentText();
    if (!name.isEmpty())
        QLRYsoundPlayer::play(name);
}

void QLRYprogressMeterWC::changeProgressMeterGoalUnits()
{
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYprogressMeterGoalUnitsChangedNotification);
}

void QLRYprogressMeterWC::windowWillClose()
{
    m_binding->commitEditing();
    // The project goal is not bound to a default, so commitEditing does not cover it. Interpreting
    // the typed text emits valueChanged, which brings a new number to projectGoalEdited.
    m_ui->projectGoalSpin->interpretText();
}

bool QLRYprogressMeterWC::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void QLRYprogressMeterWC::currentDocumentChanged()
{
    const QStringList keys{QStringLiteral("progress"), QStringLiteral("progressMeterProjectGoal")};
    // The old document is let go before m_document is replaced; afterwards there would be no
    // pointer left to remove the observer from.
    if (m_document)
        for (const QString &key : keys)
            m_document->removeObserver(m_documentObserver.get(), key);
    std::shared_ptr<qlry::Document> current = m_documents ? m_documents->currentDocument() : nullptr;
    // A current document of another kind gives null here, and the window then behaves as if no
    // project were open.
    m_document = dynamic_cast<QLRYprojectDocument *>(current.get());
    if (m_document)
        for (const QString &key : keys)
            m_document->addObserver(m_documentObserver.get(), key);
    refreshDocument();
}

void QLRYprogressMeterWC::refreshDocument()
{
    QLRYprojectDocument *document = m_document;
    const bool open = document && !document->isClosed();
    m_ui->projectGoalSpin->setEnabled(open);
    m_ui->resetButton->setEnabled(open);
    m_ui->historyButton->setEnabled(open);
    if (!open) {
        m_ui->sessionLabel->setText(translated("No project is open."));
        return;
    }
    {
        // Showing the document's goal must not count as an edit, which would mark the project as
        // changed. The blocker holds back valueChanged, and m_loading makes projectGoalEdited
        // return.
        const QSignalBlocker blocker(m_ui->projectGoalSpin);
        m_loading = true;
        // The goal is unsigned and may be too large for an int, so it is capped first: 4000000000
        // is shown as 100000000.
        m_ui->projectGoalSpin->setValue(int(std::min<quint32>(document->progressMeterProjectGoal(), 100000000)));
        m_loading = false;
    }
    const QString units = QLRYprojectDocument::progressMeterGoalUnits();
    const char *unit = units == QLatin1String("Pages")     ? "pages"
                       : units == QLatin1String("Minutes") ? "minutes"
                                                           : "words";
    const qint64 goal = QLRYdefaultsBinding::value(QStringLiteral("progressMeterGoal")).toInteger();
    const QLocale locale;
    m_window->setWindowTitle(translated("Progress Meter — %1").arg(document->displayName()));
    // With a goal of 1000 and progress of 250 in words, the English text reads "This session: 250
    // of 1,000 words."; a goal of 0 gives the sentence without one.
    m_ui->sessionLabel->setText(goal > 0 ? translated("This session: %1 of %2 %3.")
                                                   .arg(locale.toString(document->progress()), locale.toString(goal),
                                                        translated(unit))
                                         : translated("This session: %1 %2, with no goal.")
                                                   .arg(locale.toString(document->progress()), translated(unit)));
}

void QLRYprogressMeterWC::projectGoalEdited(int goal)
{
    QLRYprojectDocument *document = m_document;
    // Goals of 0 or less are ignored, which also makes the cast to unsigned below exact. An
    // unchanged goal stops here too, so the project is not marked as edited for nothing.
    if (m_loading || !document || document->isClosed() || goal <= 0 || quint32(goal) == document->progressMeterProjectGoal())
        return;
    document->setProgressMeterProjectGoal(quint32(goal));
    // The goal is kept in the project file.
    document->updateChangeCount(qlry::DocumentChange::Done);
}
