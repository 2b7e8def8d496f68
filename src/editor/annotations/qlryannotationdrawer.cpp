/*
 * Shows one annotation in a dock panel and writes edits straight back to it. Typing in the name
 * field goes through the shared typing group into the annotation, whose observer calls
 * annotationChanged, which registers the undo step and refreshes what is shown. An undo takes the
 * same way back, so the fields follow the annotation and not the other way round. The observer
 * holds a pointer to the drawer, so observing stops before the annotation is swapped and before
 * the drawer goes.
 */
#include "editor/annotations/qlryannotationdrawer.h"

#include "ui_annotationDrawer.h"

#include "projectwindow/qlrynotesfield.h"
#include "projectwindow/qlrytypingundogroup.h"

#include "document/document.h"

#include "model/items/qlryannotation.h"

#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMainWindow>
#include <QScreen>

using qlry::Value;

QLRYannotationDrawer::QLRYannotationDrawer(QWidget *parent)
    : QDockWidget(parent), m_ui(std::make_unique<Ui::QLRYannotationDrawer>())
{
    // QMainWindow tells dock widgets apart by object name when it saves and restores its layout,
    // so this name has to stay stable.
    setObjectName(QStringLiteral("annotationDetailDrawer"));
    setWindowTitle(QCoreApplication::translate("Quillory", "Note Details"));
    // Closable alone: the user can neither drag nor float the panel, so its place is set by
    // openInWindow.
    setFeatures(QDockWidget::DockWidgetClosable);
    auto *content = new QWidget(this);
    m_ui->setupUi(content);
    setWidget(content);
    m_typing = new QLRYtypingUndoGroup(this);
    m_typing->watchField(m_ui->nameField);
    m_notes = new QLRYnotesField(m_ui->annotationTextView, m_typing, this);
    m_observer = std::make_unique<qlry::FunctionObserver>(
            [this](const QString &key, qlry::Object *, const qlry::KeyValueChange &change) { annotationChanged(key, change); });
    // textEdited comes from the user's typing and not from setText, so filling the field in
    // showAnnotation does not write the name back.
    connect(m_ui->nameField, &QLineEdit::textEdited, this, [this] {
        if (m_annotation)
            m_typing->writeText(m_annotation, QStringLiteral("name"), m_ui->nameField);
    });
    // The signal's own flag also changes when a tabbed dock is switched, so listeners get the
    // value of isOpen instead.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool) { emit openChanged(isOpen()); });
    hide();
    showAnnotation();
}

QLRYannotationDrawer::~QLRYannotationDrawer()
{
    // The annotation is shared and may outlive the drawer; a change after this point would
    // otherwise call into a destroyed object.
    m_observer->stopObservingAll();
}

void QLRYannotationDrawer::setDocument(qlry::Document *document)
{
    m_document = document;
    m_typing->setDocument(document);
}

void QLRYannotationDrawer::setAnnotation(const std::shared_ptr<QLRYannotation> &annotation)
{
    // Setting the same annotation again must not end the typing visit, which would split its undo
    // step.
    if (annotation == m_annotation)
        return;
    // The visit ends while m_annotation is still the old one, so the first keystroke in the new
    // annotation starts an undo step of its own.
    m_typing->endVisit();
    m_observer->stopObservingAll();
    m_annotation = annotation;
    // The old value is asked for because annotationChanged puts it into the undo step.
    if (m_annotation)
        for (const QString &key : QLRYannotation::mutableKeys())
            m_annotation->addObserver(m_observer.get(), key, qlry::ObserveOld | qlry::ObserveNew);
    showAnnotation();
}

QLineEdit *QLRYannotationDrawer::nameField() const
{
    return m_ui->nameField;
}

QTextEdit *QLRYannotationDrawer::annotationTextView() const
{
    return m_ui->annotationTextView;
}

void QLRYannotationDrawer::showAnnotation()
{
    const bool shown = m_annotation != nullptr;
    m_ui->nameField->setEnabled(shown);
    const Value name = shown ? m_annotation->name() : Value();
    // A name that is not a string shows as an empty field; the annotation itself is left as it is.
    QLRYtypingUndoGroup::showText(m_ui->nameField, name.isString() ? name.toString() : QString());
    m_notes->setItem(m_annotation);
    showDates();
}

void QLRYannotationDrawer::showDates()
{
    if (!m_annotation) {
        m_ui->datesLabel->clear();
        return;
    }
    const QLocale locale;
    const QDateTime created = m_annotation->creationDate().toDate();
    const QDateTime modified = m_annotation->lastModifiedDate().toDate();
    QStringList lines;
    // Each date gets its line only when valid: with both there are two lines, with neither the
    // label is empty.
    if (created.isValid())
        lines << QCoreApplication::translate("Quillory", "Created %1").arg(locale.toString(created.toLocalTime(), QLocale::ShortFormat));
    if (modified.isValid())
        lines << QCoreApplication::translate("Quillory", "Modified %1").arg(locale.toString(modified.toLocalTime(), QLocale::ShortFormat));
    m_ui->datesLabel->setText(lines.join(QLatin1Char('\n')));
}

void QLRYannotationDrawer::annotationChanged(const QString &key, const qlry::KeyValueChange &change)
{
    // The annotation is in no view: the drawer registers the undo step a view registers for
    // its items (later keystrokes of a visit register nothing, QLRYtypingUndoGroup).
    qlry::UndoManager *undo = m_document ? m_document->undoManager() : nullptr;
    // The modification date gets no undo step of its own. For a name going from "A" to "AB" the
    // step keeps "A"; undoing it sets "A", which arrives here again with "AB" as the old value and
    // registers the reverse step.
    if (undo && change.kind == qlry::ChangeKind::Setting && key != QLatin1String("lastModifiedDate")) {
        // Held weakly, so the undo stack does not keep a removed annotation alive; the step then
        // does nothing.
        const std::weak_ptr<QLRYannotation> weak = m_annotation;
        const Value old = change.oldValue;
        undo->registerUndo([weak, key, old] {
            if (auto annotation = weak.lock())
                annotation->setValueForKey(old, key);
        });
        undo->setActionName(QCoreApplication::translate("Quillory", "Edit"));
    }
    // While the field itself is writing, it already shows the new name, and setting its text again
    // would disturb the cursor. Changes from elsewhere, such as an undo, do refresh it.
    if (key == QLatin1String("name") && !m_typing->isWriting()) {
        const Value name = m_annotation->name();
        QLRYtypingUndoGroup::showText(m_ui->nameField, name.isString() ? name.toString() : QString());
    } else if (key == QLatin1String("notes")) {
        m_notes->itemNotesChanged();
    }
    showDates();
}

bool QLRYannotationDrawer::isOpen() const
{
    return isVisible();
}

Qt::DockWidgetArea QLRYannotationDrawer::areaForEdge(const QString &edge, const QWidget *window)
{
    if (edge == QLatin1String("Right"))
        return Qt::RightDockWidgetArea;
    if (edge == QLatin1String("Bottom"))
        return Qt::BottomDockWidgetArea;
    if (edge == QLatin1String("Top"))
        return Qt::TopDockWidgetArea;
    // Compares the free space on both sides. On a screen from 0 to 1919, a window from 100 to 1099
    // has 820 on the right and 100 on the left, so the drawer goes right; equal space goes left.
    if (edge == QLatin1String("Automatically choose") && window) {
        const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect available = screen->availableGeometry();
            const QRect frame = window->frameGeometry();
            return available.right() - frame.right() > frame.left() - available.left() ? Qt::RightDockWidgetArea
                                                                                      : Qt::LeftDockWidgetArea;
        }
    }
    return Qt::LeftDockWidgetArea;
}

void QLRYannotationDrawer::openInWindow(QWidget *window)
{
    // Read at each opening, so a changed preference takes effect the next time the drawer is
    // opened.
    const QString edge = qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("editorDrawerEdge")).toString();
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        // An earlier opening beside a plain window may have left the drawer floating.
        setFloating(false);
        main->addDockWidget(areaForEdge(edge, window), this);
    } else {
        setFloating(true);
    }
    show();
}

void QLRYannotationDrawer::closeDrawer()
{
    hide();
}
