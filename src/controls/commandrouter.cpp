/*
 * Turns menu, toolbar and shortcut actions into command names and walks them along a chain of
 * targets worked out from the focus at each call. A bound action's trigger goes to send, which
 * lets a target validate and then perform; the same validation without performing sets an action's
 * enabled state, check mark and title. Focus moves validate at once, while clipboard changes,
 * mouse releases and sent commands queue a single pass. One shared text widget target supplies the
 * standard edit commands, and targetChain points it at the focused widget before handing it out.
 */
#include "controls/commandrouter.h"

#include "controls/commandnames.h"
#include "controls/undokeystowindow.h"

#include "platform/log.h"
#include "platform/programmingerror.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTimer>

#include <array>
#include <exception>
#include <optional>

namespace qlry {

namespace {
// The router's notes on an action or menu are dynamic properties of the object itself, so they go
// when it is destroyed.
const char *const commandProperty = "qlryCommand";
const char *const titleProperty = "qlryTitle";
const char *const watchedProperty = "qlryWatched";
const char *const boundProperty = "qlryBound";

// The standard edit commands of a focused text field or text view that has no target of its
// own: text widgets are targets of their own edit commands.
class TextWidgetTarget : public CommandTarget
{
public:
    // targetChain calls this each time it builds a chain, so without the early return the
    // remembered paste answer would be lost at every validation.
    void setWidget(QWidget *widget)
    {
        if (widget == m_widget)
            return;
        m_widget = widget;
        m_canPaste.reset();
    }
    // What the clipboard offers is asked once per clipboard change and widget: on X each
    // question is a round trip to the clipboard's owner.
    void forgetClipboard() { m_canPaste.reset(); }

    static bool isTextWidget(QWidget *widget)
    {
        return qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget) ||
               qobject_cast<QPlainTextEdit *>(widget) || editableComboLine(widget);
    }

    // The return value says whether the command is taken here, the state whether it is enabled.
    // Cut without a selection is taken and disabled, which ends the search; Undo with nothing to
    // undo is not taken, so the next target is asked.
    bool validateCommand(const QString &id, CommandState &state) override
    {
        if (QLineEdit *line = lineEdit()) {
            const bool selected = line->hasSelectedText();
            const bool plain = line->echoMode() == QLineEdit::Normal;
            const bool writable = !line->isReadOnly();
            if (id == Commands::Cut)
                state.enabled = selected && plain && writable;
            else if (id == Commands::Copy)
                state.enabled = selected && plain;
            else if (id == Commands::Paste)
                state.enabled = writable && remembered([] { return clipboardHasText(); });
            else if (id == Commands::Delete)
                state.enabled = selected && writable;
            else if (id == Commands::SelectAll)
                state.enabled = !line->text().isEmpty();
            // Undo in a field that has nothing to undo goes on to the document, and so does
            // Undo in a field whose typing is the document's steps.
            else if ((id == Commands::Undo || id == Commands::Redo) && UndoKeysToWindow::isInstalledOn(line))
                return false;
            else if (id == Commands::Undo && line->isUndoAvailable())
                state.title = QCoreApplication::translate("Quillory", "Undo Typing");
            else if (id == Commands::Redo && line->isRedoAvailable())
                state.title = QCoreApplication::translate("Quillory", "Redo Typing");
            else
                return false;
            return true;
        }
        QTextDocument *document = nullptr;
        bool selected = false;
        bool writable = false;
        bool canPaste = false;
        if (auto *text = qobject_cast<QTextEdit *>(m_widget.data())) {
            document = text->document();
            selected = text->textCursor().hasSelection();
            writable = !text->isReadOnly();
            // The name is compared first, so that validating Copy or Undo doesn't ask the
            // clipboard.
            canPaste = id == Commands::Paste && remembered([text] { return text->canPaste(); });
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_widget.data())) {
            document = plain->document();
            selected = plain->textCursor().hasSelection();
            writable = !plain->isReadOnly();
            canPaste = id == Commands::Paste && remembered([plain] { return plain->canPaste(); });
        } else {
            return false;
        }
        if (id == Commands::Cut)
            state.enabled = selected && writable;
        else if (id == Commands::Copy)
            state.enabled = selected;
        else if (id == Commands::Paste)
            state.enabled = writable && canPaste;
        else if (id == Commands::Delete)
            state.enabled = selected && writable;
        else if (id == Commands::SelectAll)
            state.enabled = !document->isEmpty();
        else if (id == Commands::Undo && writable && document->isUndoAvailable())
            state.title = QCoreApplication::translate("Quillory", "Undo Typing");
        else if (id == Commands::Redo && writable && document->isRedoAvailable())
            state.title = QCoreApplication::translate("Quillory", "Redo Typing");
        else
            return false;
        return true;
    }

    // Doesn't look at the state again, because send has just validated the same command on this
    // target. Undo and Redo are refused under the same UndoKeysToWindow condition as in
    // validateCommand, so the two methods agree on what goes on to the document.
    bool performCommand(const QString &id) override
    {
        if (QLineEdit *line = lineEdit()) {
            if (id == Commands::Cut)
                line->cut();
            else if (id == Commands::Copy)
                line->copy();
            else if (id == Commands::Paste)
                line->paste();
            else if (id == Commands::Delete)
                line->del();
            else if (id == Commands::SelectAll)
                line->selectAll();
            else if ((id == Commands::Undo || id == Commands::Redo) && UndoKeysToWindow::isInstalledOn(line))
                return false;
            else if (id == Commands::Undo)
                line->undo();
            else if (id == Commands::Redo)
                line->redo();
            else
                return false;
            return true;
        }
        if (auto *text = qobject_cast<QTextEdit *>(m_widget.data()))
            return perform(text, id);
        if (auto *plain = qobject_cast<QPlainTextEdit *>(m_widget.data()))
            return perform(plain, id);
        return false;
    }

private:
    // The two editor classes share these method names but no base class that declares them, hence
    // the template. For Delete, textCursor returns a copy, yet removing text through it changes
    // the document itself.
    template<typename Edit>
    static bool perform(Edit *edit, const QString &id)
    {
        if (id == Commands::Cut)
            edit->cut();
        else if (id == Commands::Copy)
            edit->copy();
        else if (id == Commands::Paste)
            edit->paste();
        else if (id == Commands::Delete)
            edit->textCursor().removeSelectedText();
        else if (id == Commands::SelectAll)
            edit->selectAll();
        else if (id == Commands::Undo)
            edit->undo();
        else if (id == Commands::Redo)
            edit->redo();
        else
            return false;
        return true;
    }

    // An editable combo box holds the focus on behalf of its inner line edit, so the text has to
    // be reached through the combo. A combo with a fixed list gives null and doesn't count as a
    // text widget.
    static QLineEdit *editableComboLine(QWidget *widget)
    {
        auto *combo = qobject_cast<QComboBox *>(widget);
        return combo && combo->isEditable() ? combo->lineEdit() : nullptr;
    }

    QLineEdit *lineEdit() const
    {
        if (auto *line = qobject_cast<QLineEdit *>(m_widget.data()))
            return line;
        return editableComboLine(m_widget.data());
    }

    // Calls ask only when no answer is held; forgetClipboard and a change of widget empty the
    // slot. There is one slot for whatever question is passed, so the answer belongs to the
    // current widget alone.
    template<typename Ask>
    bool remembered(Ask ask)
    {
        if (!m_canPaste)
            m_canPaste = ask();
        return *m_canPaste;
    }

    // The clipboard may offer no data object at all, hence the null check.
    static bool clipboardHasText()
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasText();
    }

    // The widget may be destroyed while this target still refers to it. The pointer then becomes
    // null, the casts fail and both command methods answer false.
    QPointer<QWidget> m_widget;
    std::optional<bool> m_canPaste;
};

TextWidgetTarget &textWidgetTarget()
{
    static TextWidgetTarget target;
    return target;
}
} // namespace

// The first call has to come after the QApplication is constructed: the constructor runs once, and
// without an application it makes no connections and installs no event filter.
CommandRouter &CommandRouter::instance()
{
    // Allocated and not deleted, so no destructor runs among the static objects at exit.
    static CommandRouter *router = new CommandRouter;
    return *router;
}

CommandRouter::CommandRouter()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            watchFocusWidget(now);
            validateAllActions();
        });
        // The remembered paste answer has to go before the queued pass runs, or Paste would keep
        // the state of the old clipboard content.
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
            textWidgetTarget().forgetClipboard();
            requestValidation();
        });
        // Once control is back in the loop, so that several commands in one turn validate once.
        connect(this, &CommandRouter::commandSent, this, &CommandRouter::requestValidation);
        // Filters on the application object run before the receiver and its own filters, so
        // shortcut states can be brought up to date before the key is matched.
        app->installEventFilter(this);
    }
}

void CommandRouter::requestValidation()
{
    if (m_validationQueued)
        return;
    m_validationQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, so that a request made by a target while it validates queues
        // another pass instead of being dropped.
        m_validationQueued = false;
        validateAllActions();
    });
}

// Only looks on: the base class answers false, so the event goes on to its receiver.
bool CommandRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Sent to the focus widget (or to a window without one) before the shortcut map matches
        // the key; the propagation to the parents needs no second look.
        if (!watched->isWidgetType() || watched == QApplication::focusWidget())
            validateShortcutsFor(*static_cast<QKeyEvent *>(event));
        break;
    // The filter runs before the widget handles the release, so the validation is queued and sees
    // the state after the click.
    case QEvent::MouseButtonRelease:
        // A click may change what a command depends on (a check box, a list's current view).
        requestValidation();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CommandRouter::validateShortcutsFor(const QKeyEvent &key)
{
    const int code = key.key();
    switch (code) {
    // A modifier or lock key on its own, or a key without a code, leads to no validation, so
    // holding Ctrl costs nothing until the next key.
    case 0:
    case Qt::Key_unknown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return;
    default:
        break;
    }
    // The keypad flag is dropped so that plus on the number pad, pressed with Ctrl, compares equal
    // to a shortcut written as "Ctrl++".
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    // Typing a character, shifted or not, is no command.
    if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier && code >= Qt::Key_Space && code <= Qt::Key_ydiaeresis)
        return;
    // A shortcut on a shifted character ("Ctrl++") arrives with Shift held.
    const QKeyCombination pressed(modifiers, Qt::Key(code));
    // Where plus needs Shift, the key arrives as Ctrl+Shift+Plus: pressed keeps both modifiers and
    // doesn't match "Ctrl++", while unshifted is Ctrl+Plus and does. A real "Ctrl+Shift+S" still
    // matches through pressed.
    const QKeyCombination unshifted(modifiers & ~Qt::ShiftModifier, Qt::Key(code));
    m_actions.removeAll(nullptr);
    // Validation runs code of the targets, which may bind or destroy actions. The copy keeps the
    // iteration valid, and the null check skips an action destroyed on the way.
    const auto actions = m_actions;
    for (const QPointer<QAction> &action : actions) {
        if (!action)
            continue;
        for (const QKeySequence &sequence : action->shortcuts()) {
            if (!sequence.isEmpty() && (sequence[0] == pressed || sequence[0] == unshifted)) {
                validateAction(action);
                // One matching shortcut is enough; a second one on the same action would only
                // repeat the validation.
                break;
            }
        }
    }
}

void CommandRouter::watchFocusWidget(QWidget *focus)
{
    // Dropping the former widget's connections first leaves at most one widget requesting
    // validation. If that widget is already destroyed, its connections are gone and disconnect
    // merely answers false.
    for (const QMetaObject::Connection &connection : std::as_const(m_focusConnections))
        disconnect(connection);
    m_focusConnections.clear();
    if (!focus)
        return;
    const auto request = [this] { requestValidation(); };
    auto *combo = qobject_cast<QComboBox *>(focus);
    QLineEdit *line = combo && combo->isEditable() ? combo->lineEdit() : qobject_cast<QLineEdit *>(focus);
    if (line) {
        m_focusConnections << connect(line, &QLineEdit::selectionChanged, this, request);
        // Select All, Undo and Redo change only when the text's emptiness or its undo state flips,
        // not with every keystroke.
        const auto flags = [line] {
            return std::array<bool, 3>{line->text().isEmpty(), line->isUndoAvailable(), line->isRedoAvailable()};
        };
        // The lambda carries its own last flags, taken at connection time. In an empty field they
        // are true, false, false; typing "a" makes them false, true, false and requests a pass,
        // and typing "b" leaves them alike, so nothing is requested.
        m_focusConnections << connect(line, &QLineEdit::textChanged, this, [this, flags, last = flags()]() mutable {
            const auto now = flags();
            if (now == last)
                return;
            last = now;
            requestValidation();
        });
        return;
    }
    QTextDocument *document = nullptr;
    if (auto *text = qobject_cast<QTextEdit *>(focus)) {
        document = text->document();
        m_focusConnections << connect(text, &QTextEdit::selectionChanged, this, request);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        document = plain->document();
        m_focusConnections << connect(plain, &QPlainTextEdit::selectionChanged, this, request);
    }
    if (document) {
        // The document announces changes of its undo and redo state itself, so unlike the line
        // edit above only its emptiness has to be remembered.
        m_focusConnections << connect(document, &QTextDocument::undoAvailable, this, request);
        m_focusConnections << connect(document, &QTextDocument::redoAvailable, this, request);
        // Sent for every edit, so the lambda compares with the emptiness it last saw and requests
        // a pass only when the first text appears or the last goes.
        m_focusConnections << connect(document, &QTextDocument::contentsChanged, this,
                                      [this, document, empty = document->isEmpty()]() mutable {
                                          if (document->isEmpty() == empty)
                                              return;
                                          empty = !empty;
                                          requestValidation();
                                      });
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(focus)) {
        // A view without a model has no selection model to connect to.
        if (QItemSelectionModel *selection = view->selectionModel())
            m_focusConnections << connect(selection, &QItemSelectionModel::selectionChanged, this, request);
    }
}

// Set the action's text before binding it: the text stored here is put back whenever a target
// gives no title, so a later setText lasts only until the next validation. Binding again replaces
// the command and the stored title.
void CommandRouter::bindAction(QAction *action, const QString &id)
{
    if (!action)
        return;
    action->setProperty(commandProperty, id);
    action->setProperty(titleProperty, action->text());
    // A second connection would send the command twice for each trigger. The existing one is
    // enough after rebinding, because it reads the command name only when the action fires.
    if (action->property(boundProperty).toBool())
        return;
    action->setProperty(boundProperty, true);
    m_actions.append(action);
    connect(action, &QAction::triggered, this, [this, action] {
        send(commandOfAction(action), action->data());
    });
}

QString CommandRouter::commandOfAction(const QAction *action)
{
    return action ? action->property(commandProperty).toString() : QString();
}

// Calling this again on the same menu is useful after adding submenus: the property prevents a
// second connection, but the walk through the submenus below runs each time and reaches the new
// ones.
void CommandRouter::watchMenu(QMenu *menu)
{
    if (!menu)
        return;
    if (!menu->property(watchedProperty).toBool()) {
        menu->setProperty(watchedProperty, true);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            // The actions are read when the menu opens, so ones added after watchMenu are
            // included. Those without a command are left out, as validating them would ask the
            // targets about an empty name.
            for (QAction *action : menu->actions())
                if (action->property(commandProperty).isValid())
                    validateAction(action);
        });
    }
    for (QAction *action : menu->actions())
        if (QMenu *submenu = action->menu())
            watchMenu(submenu);
}

// A second call for the same toolbar does nothing. Its bound actions are in m_actions as well, and
// that list is how validateAllActions reaches them later.
void CommandRouter::watchToolBar(QToolBar *toolBar)
{
    if (!toolBar || m_toolBars.contains(toolBar))
        return;
    m_toolBars.append(toolBar);
    for (QAction *action : toolBar->actions())
        if (action->property(commandProperty).isValid())
            validateAction(action);
}

// The router neither owns the targets nor notices their destruction, so a new list has to be set
// before one of them is deleted. Null entries are allowed; targetChain skips them.
void CommandRouter::setFallbackTargets(const QList<CommandTarget *> &targets)
{
    m_fallbacks = targets;
}

QList<CommandTarget *> CommandRouter::fallbackTargets() const
{
    return m_fallbacks;
}

// Built anew for each call, since focus, active window and registrations may have changed. With a
// line edit focused that has no target of its own, in a window whose controller is also the first
// fallback, the chain is the text widget target, the controller, then the remaining fallbacks.
QList<CommandTarget *> CommandRouter::targetChain() const
{
    QList<CommandTarget *> chain;
    QWidget *window = QApplication::activeWindow();
    QWidget *focus = QApplication::focusWidget();
    // A focus widget that belongs to another window is ignored, and the walk starts at the active
    // window itself.
    if (focus && window && focus->window() != window)
        focus = nullptr;
    for (QWidget *widget = focus ? focus : window; widget; widget = widget->parentWidget()) {
        if (CommandTarget *target = CommandTarget::targetForWidget(widget)) {
            if (!chain.contains(target))
                chain.append(target);
        }
        // A text widget's own target (its text tools) comes first, its standard edit commands
        // right after it.
        if (widget == focus && TextWidgetTarget::isTextWidget(widget)) {
            // The shared target has to be aimed before it joins the chain, as its answers depend
            // on the widget it holds.
            textWidgetTarget().setWidget(widget);
            chain.append(&textWidgetTarget());
        }
        // A dialog can have a parent widget in another window. Stopping here keeps the dialog's
        // commands from climbing to that window's controller.
        if (widget->isWindow())
            break;
    }
    // A target already found on the way up keeps its earlier place and is not asked twice.
    for (CommandTarget *target : m_fallbacks)
        if (target && !chain.contains(target))
            chain.append(target);
    return chain;
}

bool CommandRouter::send(const QString &id, const QVariant &argument)
{
    bool performed = false;
    try {
        for (CommandTarget *target : targetChain()) {
            // A fresh state for each target, so that one which declines can't leave a title or a
            // disabled flag for the next.
            CommandState state;
            if (!target->validateCommand(id, state))
                continue;
            // Disabled ends the search instead of passing the command on: Copy in a text field
            // without a selection must not copy something from the window behind it.
            if (!state.enabled)
                break;
            if (target->performCommandWithArgument(id, argument)) {
                performed = true;
                break;
            }
        }
    } catch (const ProgrammingError &error) {
        logFailure(id, false, QStringLiteral("%1: %2").arg(error.name(), error.reason()));
    } catch (const std::exception &error) {
        logFailure(id, false, QString::fromUtf8(error.what()));
    } catch (...) {
        logFailure(id, false, QStringLiteral("an unknown exception"));
    }
    // The router listens to this signal itself. It queues the validation after each command, also
    // after an exception, since a target may have changed something before it threw.
    emit commandSent(id);
    return performed;
}

// Walks the chain in the same order as send, so the state shown is that of the target send would
// stop at or try first.
CommandState CommandRouter::validate(const QString &id)
{
    try {
        for (CommandTarget *target : targetChain()) {
            CommandState state;
            if (target->validateCommand(id, state))
                return state;
        }
    } catch (const ProgrammingError &error) {
        logFailure(id, true, QStringLiteral("%1: %2").arg(error.name(), error.reason()));
    } catch (const std::exception &error) {
        logFailure(id, true, QString::fromUtf8(error.what()));
    } catch (...) {
        logFailure(id, true, QStringLiteral("an unknown exception"));
    }
    // Reached when no target takes the command or when one throws. An exception ends the search,
    // so the action is disabled rather than validated by a later target.
    CommandState none;
    none.enabled = false;
    return none;
}

void CommandRouter::validateAction(QAction *action)
{
    if (!action)
        return;
    const CommandState state = validate(commandOfAction(action));
    action->setEnabled(state.enabled);
    // setChecked emits toggled but not triggered, so showing the state doesn't send the command
    // again.
    if (action->isCheckable())
        action->setChecked(state.checked);
    // Without a title from the target, the one stored at binding returns: an Undo item that read
    // "Undo Typing" gets its own text back once the field has no say.
    const QString title = state.title.isEmpty() ? action->property(titleProperty).toString() : state.title;
    if (action->text() != title)
        action->setText(title);
}

void CommandRouter::validateAllActions()
{
    m_actions.removeAll(nullptr);
    // Iterates over a copy, because a target may bind further actions while it validates.
    const auto actions = m_actions;
    for (const QPointer<QAction> &action : actions)
        validateAction(action);
}

void CommandRouter::logFailure(const QString &id, bool validating, const QString &reason)
{
    // Passing both values to one arg call fills the places in a single pass, so a "%1" inside the
    // reason stays as it is.
    const QString line = validating
                             ? QStringLiteral("An exception occurred validating the command %1: %2").arg(id, reason)
                             : QStringLiteral("An exception occurred in the command %1: %2").arg(id, reason);
    // Validation runs again and again; the same failure is worth one line.
    if (validating && line == m_lastValidationFailure)
        return;
    // Only the latest validation message is kept: another one in between lets the earlier be
    // logged again. Failures of sent commands skip this check, so each is logged.
    if (validating)
        m_lastValidationFailure = line;
    systemLog(line);
}

} // namespace qlry
