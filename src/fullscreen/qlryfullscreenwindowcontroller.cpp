#include "qlryfullscreenwindowcontroller.h"

#include "qlryfullscreenscroller.h"
#include "qlryfullscreentextview.h"
#include "ui_fullScreen.h"

#include "controls/applicationmenubar.h"
#include "controls/commandnames.h"
#include "controls/qlryspellchecking.h"
#include "controls/qlrytypingrules.h"
#include "controls/qlrytextselectiondefaults.h"
#include "controls/qlrywindowfade.h"

#include "document/qlryprojectdocument.h"

#include "model/defaults/settingarchive.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/clock.h"
#include "platform/dictionary.h"
#include "platform/richtext/textformatconversion.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/userdefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextFrame>
#include <QWindow>

using qlry::TextRange;
using qlry::Value;

namespace {

QLRYfullScreenWindowController::TextToolsInstaller &textToolsInstaller()
{
    static QLRYfullScreenWindowController::TextToolsInstaller installer;
    return installer;
}

QColor storedColor(const char *key, const QColor &unset)
{
    const Value stored = qlry::UserDefaultsController::shared()->values()->valueForKey(QString::fromLatin1(key));
    const Value color = stored.kind() == Value::Kind::Color ? stored : unarchiveSettingValue(stored.toData());
    return color.kind() == Value::Kind::Color && color.toColor().isValid() ? color.toColor() : unset;
}

// The menus' shortcuts (Save, Undo, the text commands) work without a menu bar on the screen.
void addMenuShortcuts(QWidget *window, QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->menu())
            addMenuShortcuts(window, action->menu());
        else if (!action->shortcuts().isEmpty())
            window->addAction(action);
    }
}

} // namespace

void QLRYfullScreenWindowController::setTextToolsInstaller(TextToolsInstaller installer)
{
    textToolsInstaller() = std::move(installer);
}

QLRYfullScreenWindowController::QLRYfullScreenWindowController(QLRYprojectDocument *document,
                                                               std::shared_ptr<QLRYchapter> chapter,
                                                               TextRange initialSelection)
    : m_document(document), m_chapter(std::move(chapter)), m_initialSelection(initialSelection),
      m_ui(std::make_unique<Ui::QLRYfullScreenWindow>()), m_mirror(std::make_unique<qlry::TextStorageMirror>())
{
    m_storage = m_chapter ? m_chapter->text() : nullptr;
    m_window = new QMainWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_ui->setupUi(m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setObjectName(QStringLiteral("fullScreenWindow"));
    if (m_chapter && m_chapter->name().isString())
        m_window->setWindowTitle(m_chapter->name().toString());
    m_textView = new QLRYfullScreenTextView(m_ui->contentView);
    m_textView->setObjectName(QStringLiteral("fullScreenTextView"));
    // Characters, not formatting, go from the view to the storage: pasted text comes plain.
    m_textView->setAcceptRichText(false);
    m_ui->contentLayout->addWidget(m_textView);
    m_scroller = new QLRYfullScreenScroller(m_textView, m_ui->contentView);
    m_statusLine = new QLabel(m_ui->contentView);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setAlignment(Qt::AlignCenter);
    m_statusLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_statusLine->hide();
    m_statusLineTimer = std::make_unique<qlry::Timer>([this] { m_statusLine->hide(); });

    qlry::ApplicationMenuBar::install(m_window);
    if (QMenuBar *bar = m_window->menuBar()) {
        for (QAction *action : bar->actions())
            if (action->menu())
                addMenuShortcuts(m_window, action->menu());
        bar->hide();
    }
    qlry::CommandTarget::setTargetForWidget(m_window, this);

    connect(m_textView, &QLRYfullScreenTextView::escapePressed, this, &QLRYfullScreenWindowController::leave);
    connect(m_textView, &QLRYfullScreenTextView::pointerMoved, this, &QLRYfullScreenWindowController::pointerMoved);
    m_window->installEventFilter(this);
    m_ui->contentView->installEventFilter(this);
    m_textView->installEventFilter(this);
    m_textView->viewport()->installEventFilter(this);
    if (m_document)
        connect(m_document, &qlry::Document::didRevert, this, [this] { closeWindow(); });
}

QLRYfullScreenWindowController::~QLRYfullScreenWindowController()
{
    m_statisticsToken.reset();
    // The view shows the mirror's document: it goes first.
    delete m_window;
    m_mirror->detach();
}

void QLRYfullScreenWindowController::setDocument(qlry::Document *document)
{
    m_document = qobject_cast<QLRYprojectDocument *>(document);
}

qlry::Document *QLRYfullScreenWindowController::document() const
{
    return m_document;
}

TextRange QLRYfullScreenWindowController::selection() const
{
    const QTextCursor c = m_textView->textCursor();
    return TextRange{c.selectionStart(), c.selectionEnd() - c.selectionStart()};
}

void QLRYfullScreenWindowController::setUp()
{
    m_setUp = true;
    m_settings = QLRYfullScreenMetrics::settings(qlry::UserDefaultsController::shared()->values());
    // The zoom enlarges the text itself, so that lines wrap at the zoomed width.
    m_mirror->setPixelsPerPoint(qlry::textformat::ScreenPixelsPerPoint * m_settings.zoom);
    const QColor foreground = storedColor("fullScreenForegroundColor", Qt::black);
    const bool hideAnnotations = m_settings.hideAnnotations;
    // Every character in the full-screen colours: text status marks and the text's own colours
    // do not show here; annotated text is underlined unless annotations are hidden.
    m_mirror->setDisplayFormatAdjuster([foreground, hideAnnotations](QTextCharFormat &f) {
        f.setForeground(foreground);
        f.clearBackground();
        if (f.isAnchor() && !hideAnnotations)
            f.setFontUnderline(true);
    });
    if (m_storage) {
        m_mirror->attach(m_storage.get());
        m_wordsAtStart = m_storage->wordCount();
        m_statisticsToken = qlry::NotificationCenter::defaultCenter().addObserver(
                ZWTextStorageStatisticsDidChangeNotification, m_storage.get(), [this](const qlry::Notification &) {
                    m_pendingTyping.textChanged();
                    if (m_statusLine->isVisible())
                        updateStatusLine();
                });
    }
    m_textView->setDocument(m_mirror->document());
    m_textView->setReadOnly(!m_storage);
    // An empty chapter starts with the editor's default font and paragraph style.
    m_pendingTyping.reset(m_storage.get());
    if (m_pendingTyping.isPending())
        m_textView->setCurrentCharFormat(
                qlry::textformat::charFormat(m_pendingTyping.attributes(), m_mirror->pixelsPerPoint()));
    applyColors();
    QLRYspellChecking::attach(m_textView, m_document);
    // Undo of typing, typed quotes by "quoteHandling" and edits of annotated text, as in the
    // chapter editor; the document counts what is typed for the progress meter.
    if (m_storage)
        QLRYtypingRules::attach(m_textView, m_mirror.get(), m_document ? m_document->undoManager() : nullptr);
    if (textToolsInstaller() && m_storage)
        textToolsInstaller()(m_textView, m_mirror.get(), m_document ? m_document->undoManager() : nullptr);
    m_scroller->setMode(m_settings.scrollBar);
    m_textView->setTypewriterScrolling(m_settings.typewriterScrolling);
}

void QLRYfullScreenWindowController::applyColors()
{
    const QColor foreground = storedColor("fullScreenForegroundColor", Qt::black);
    const QColor background = storedColor("fullScreenBackgroundColor", Qt::white);
    QPalette palette = m_window->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, foreground);
    m_window->setPalette(palette);
    m_textView->setPalette(palette);
    // Quiet: the text colour halfway to the background, on a band of the background over the
    // text beneath.
    const QColor quiet = QColor::fromRgbF((foreground.redF() + background.redF()) / 2,
                                          (foreground.greenF() + background.greenF()) / 2,
                                          (foreground.blueF() + background.blueF()) / 2);
    QPalette linePalette = palette;
    linePalette.setColor(QPalette::WindowText, quiet);
    linePalette.setColor(QPalette::Window, background);
    m_statusLine->setPalette(linePalette);
    m_statusLine->setAutoFillBackground(true);
}

void QLRYfullScreenWindowController::applyLayout()
{
    const int width = m_textView->width();
    const int height = m_textView->viewport()->height();
    if (width == m_laidOutWidth && height == m_laidOutHeight)
        return;
    m_laidOutWidth = width;
    m_laidOutHeight = height;
    const double zoom = m_settings.zoom;
    // Margins are reckoned in the zoomed text's units, as on a view scaled by the zoom.
    const double margin = QLRYfullScreenMetrics::horizontalMargin(m_settings.autoMargin, m_settings.marginFraction,
                                                                  m_ui->contentView->width(), width);
    m_horizontalPixels = int(QLRYfullScreenMetrics::horizontalInset(margin) * zoom);
    m_verticalPixels = int(QLRYfullScreenMetrics::verticalInset(zoom) * zoom);
    // Typewriter scrolling needs room to bring the first and the last line to the middle.
    const int slack = m_settings.typewriterScrolling ? height / 2 : 0;
    QTextFrame *root = m_textView->document()->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setLeftMargin(m_horizontalPixels);
    format.setRightMargin(m_horizontalPixels);
    format.setTopMargin(m_verticalPixels + slack);
    format.setBottomMargin(m_verticalPixels + slack);
    if (format != root->frameFormat())
        root->setFrameFormat(format);
    placeStatusLine();
}

void QLRYfullScreenWindowController::synchronizeSelection()
{
    TextRange range = m_initialSelection;
    const int length = m_storage ? m_storage->length() : 0;
    if (range.isNotFound() || range.location < 0 || range.length < 0 || qint64(range.location) + range.length > length)
        range = TextRange{0, 0};
    QTextCursor c(m_textView->document());
    c.setPosition(range.location);
    c.setPosition(range.end(), QTextCursor::KeepAnchor);
    m_textView->setTextCursor(c);
    m_revealPending = true;
    revealSelection();
}

void QLRYfullScreenWindowController::revealSelection()
{
    if (m_settings.typewriterScrolling) {
        m_textView->centerCursor();
        return;
    }
    // The caret a third down the screen, with what leads up to it above; near the start the
    // text starts at the top.
    QScrollBar *bar = m_textView->verticalScrollBar();
    const int caret = m_textView->cursorRect().center().y() + bar->value();
    const int height = m_textView->viewport()->height();
    bar->setValue(caret < height * 2 / 3 ? 0 : caret - height / 3);
}

void QLRYfullScreenWindowController::showWindow()
{
    if (m_ended)
        return;
    if (m_shown) {
        // Shown already: only to the front; the writer's selection and place stay.
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    m_shown = true;
    if (!m_setUp)
        setUp();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        m_window->winId();
        if (QWindow *handle = m_window->windowHandle())
            handle->setScreen(screen);
        m_window->setGeometry(screen->geometry());
    }
    m_window->setWindowState(Qt::WindowFullScreen);
    m_window->ensurePolished();
    if (QLayout *layout = m_ui->contentView->layout())
        layout->activate();
    // Laid out at the screen's size before the first paint, so that the text does not flow twice.
    if (screen)
        m_window->resize(screen->geometry().size());
    applyLayout();
    synchronizeSelection();
    QLRYwindowFade::fadeIn(m_window, QLRYwindowFade::fullScreenFadeInSeconds);
    m_window->activateWindow();
    m_textView->setFocus(Qt::ActiveWindowFocusReason);
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYfullScreenStartedNotification, m_chapter.get());
}

void QLRYfullScreenWindowController::leave()
{
    if (m_leaving || m_ended)
        return;
    m_leaving = true;
    m_leavingSelection = selection();
    QLRYwindowFade::fadeOut(m_window, QLRYwindowFade::fullScreenFadeOutSeconds, [this] { finishLeaving(); });
}

void QLRYfullScreenWindowController::finishLeaving()
{
    end(true);
}

void QLRYfullScreenWindowController::closeWindow()
{
    if (m_ended)
        return;
    m_leavingSelection = selection();
    end(false);
}

void QLRYfullScreenWindowController::end(bool handBack)
{
    if (m_ended)
        return;
    m_ended = true;
    QLRYwindowFade::stop(m_window);
    m_statusLineTimer->stop();
    m_window->hide();
    if (m_window->windowOpacity() != 1.0)
        m_window->setWindowOpacity(1.0);
    const TextRange selection = m_leavingSelection;
    auto info = qlry::Dictionary::make(
            {{QLRYfullScreenSelectionRangeKey, Value(QLRYtextSelectionDefaults::stringFromRange(selection))}});
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYfullScreenEndedNotification, m_chapter.get(), info);
    // Whatever happens in the handlers, this stay is over: the object may be released there.
    const LeaveHandler leaveHandler = std::exchange(m_leaveHandler, {});
    const std::function<void()> endedHandler = std::exchange(m_endedHandler, {});
    if (handBack && leaveHandler)
        leaveHandler(selection);
    if (endedHandler)
        endedHandler();
}

void QLRYfullScreenWindowController::commitEditing()
{
    // Text typed through an input method and not yet confirmed belongs to the chapter as well.
    if (m_textView && m_textView->hasFocus())
        QGuiApplication::inputMethod()->commit();
    if (QLRYtypingRules *rules = QLRYtypingRules::forView(m_textView))
        rules->endTypingGroup();
}

namespace {
// The command that opens full screen (the lists' and the editor's) leaves it here: the same key
// goes in and out.
const QString fullScreenCommand = QStringLiteral("fullScreen");
} // namespace

bool QLRYfullScreenWindowController::validateCommand(const QString &id, qlry::CommandState &)
{
    return !m_ended && (id == qlry::Commands::PerformClose || id == fullScreenCommand);
}

bool QLRYfullScreenWindowController::performCommand(const QString &id)
{
    if (id != qlry::Commands::PerformClose && id != fullScreenCommand)
        return false;
    leave();
    return true;
}

QString QLRYfullScreenWindowController::statusText() const
{
    const qint64 words = m_storage ? qint64(m_storage->wordCount()) : 0;
    const qint64 session = words - m_wordsAtStart;
    const QString written = session == 1 ? QCoreApplication::translate("Quillory", "1 word this session")
                                         : QCoreApplication::translate("Quillory", "%1 words this session")
                                                   .arg(QLocale().toString(session));
    const QString total = words == 1 ? QCoreApplication::translate("Quillory", "1 word")
                                     : QCoreApplication::translate("Quillory", "%1 words").arg(QLocale().toString(words));
    return QStringLiteral("%1 · %2").arg(written, total);
}

void QLRYfullScreenWindowController::updateStatusLine()
{
    m_statusLine->setText(statusText());
    placeStatusLine();
}

void QLRYfullScreenWindowController::placeStatusLine()
{
    const QWidget *area = m_ui->contentView;
    const int height = m_statusLine->sizeHint().height() + 12;
    m_statusLine->setGeometry(0, area->height() - height, area->width(), height);
    m_statusLine->raise();
    if (m_scroller->isShown())
        m_scroller->bar()->raise();
}

void QLRYfullScreenWindowController::pointerMoved(const QPoint &position)
{
    m_scroller->pointerMovedTo(position);
    if (m_settings.showStatusLine && !m_leaving) {
        if (!m_statusLine->isVisible()) {
            updateStatusLine();
            m_statusLine->show();
        }
        m_statusLineTimer->start(3000);
    }
}

bool QLRYfullScreenWindowController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Back in front during the stay (another window was): the screen may have changed,
        // the writer's selection and place stay as they were, and nothing fades in again.
        if (watched == m_window && m_shown && !m_ended)
            applyLayout();
        break;
    case QEvent::Resize:
        // The window manager gives the window the screen some time after it was shown: until
        // the writer does something, the selection is brought into view at the final size.
        if (watched == m_ui->contentView && m_setUp) {
            applyLayout();
            if (m_revealPending)
                revealSelection();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_revealPending = false;
        break;
    case QEvent::Close:
        // Closed from outside (the window manager): the stay ends as with Escape, never with
        // the window gone and full screen still taken.
        if (watched == m_window && !m_ended) {
            event->ignore();
            leave();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // The status line is for a glance between sentences, not while typing.
        if (watched == m_textView) {
            m_statusLine->hide();
            m_revealPending = false;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
