/*
 * Lets the user annotate passages of one chapter and keeps its text, annotation list, panes and
 * drawer in step. Editing commands act on the current pane's selection and end in Editing, which
 * sets or removes the link attribute, updates the list and registers the opposite step for undo.
 * Changes made elsewhere arrive as storage edits, observed values and notifications, and lead to a
 * rebuilt list or a signal. A pane must be added with its mirror before its selection can be used;
 * the drawer is optional.
 */
#include "editor/annotations/qlryannotationcontroller.h"

#include "editor/annotations/qlryannotationcommands.h"
#include "editor/annotations/qlryannotationdrawer.h"
#include "editor/annotations/qlrylinkclicks.h"
#include "editor/annotations/qlrylinkpanelcontroller.h"
#include "editor/annotations/qlrylinkruns.h"

#include "controls/commandrouter.h"
#include "controls/qlryclickableurlfield.h"

#include "model/items/modelconstants.h"
#include "model/items/qlryannotation.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/programmingerror.h"
#include "platform/richtext/textstoragemirror.h"
#include "platform/undomanager.h"
#include "platform/userdefaults.h"

#include <QApplication>
#include <QTextEdit>

#include <algorithm>

using qlry::TextRange;
using qlry::Value;
namespace Commands = QLRYannotationCommands;

namespace {

// Annotations and web links share this attribute; only the type of the value tells them apart.
const QString linkKey = qlry::TextAttribute::Link;

QString insertAnnotationName()
{
    return QCoreApplication::translate("Quillory", "Insert Annotation");
}

bool sortsBookmarks()
{
    return qlry::UserDefaultsController::shared()->values()->valueForKey(QStringLiteral("sortBookmarks")).toBool();
}

bool listHolds(QLRYchapter &chapter, const QLRYannotation *annotation)
{
    const qlry::ListRef list = chapter.annotations();
    return std::any_of(list->begin(), list->end(), [&](const Value &v) { return v.toObject().get() == annotation; });
}

int indexInList(QLRYchapter &chapter, const QLRYannotation *annotation)
{
    const qlry::ListRef list = chapter.annotations();
    for (int i = 0; i < list->count(); ++i)
        if (list->at(i).toObject().get() == annotation)
            return i;
    return -1;
}

// The editing itself, apart from any window: undo may run it after the editor has closed.
struct Editing
{
    // Undo steps hold copies of this struct. The chapter is shared, so it lives as long as such a
    // step does; the undo manager and the controller are weak pointers that turn null when their
    // object is destroyed, which is why each use tests them first.
    std::shared_ptr<QLRYchapter> chapter;
    QPointer<qlry::UndoManager> undo;
    QPointer<QLRYannotationController> controller;

    std::shared_ptr<ZWWordCountingTextStorage> storage() const { return chapter->text(); }

    void annotate(TextRange range, const std::shared_ptr<QLRYannotation> &annotation) const
    {
        storage()->addAttribute(linkKey, Value(annotation), range);
        // An annotation that already marks another passage is not listed twice. A new one goes to
        // the front, at index 0.
        if (!listHolds(*chapter, annotation.get()))
            chapter->insertObjectInAnnotationsAtIndex(Value(annotation), 0);
        if (controller)
            controller->showAnnotationDetail(annotation);
        // This follows showAnnotationDetail, which opens a closed drawer, so that the text view
        // can take the focus.
        if (controller && controller->drawer())
            controller->drawer()->annotationTextView()->setFocus(Qt::OtherFocusReason);
        if (undo) {
            // The closure needs a copy, because the controller calls these methods on a temporary
            // that is gone when undo runs. Each step registers its opposite: annotate a remove,
            // remove a restore, and restore a remove again.
            const Editing self = *this;
            undo->registerUndoWithTarget(chapter, [self, range] { self.remove(range); });
            undo->setActionName(insertAnnotationName());
        }
    }

    void remove(TextRange range) const
    {
        const auto text = storage();
        // An undo step carries a range noted earlier, which may reach past the end of the text as
        // it is now.
        range = QLRYlinkRuns::clamped(*text, range);
        if (range.location >= text->length())
            return;
        TextRange run;
        // Only the first character is looked at: a range that starts on unlinked text is left as
        // it is, even when a link begins further on.
        const Value link = text->storedAttributeAtIndex(linkKey, range.location, &run);
        if (link.isNothing())
            return;
        // Noted before the attribute goes, because the text no longer knows the links afterwards
        // and restore needs them.
        const QLRYlinkRuns::Runs before = QLRYlinkRuns::linkRunsInRange(*text, range);
        // The list entry goes only with the whole passage. For an annotation on 10 to 18, removing
        // 10 to 18 drops the entry, while removing 10 to 14 leaves it for the characters that
        // still carry it.
        if (const auto annotation = link.as<QLRYannotation>(); annotation && run == range) {
            const int index = indexInList(*chapter, annotation.get());
            if (index >= 0)
                chapter->removeObjectFromAnnotationsAtIndex(index);
        }
        text->removeAttribute(linkKey, range);
        if (controller && controller->drawer())
            controller->drawer()->setAnnotation(nullptr);
        if (undo) {
            const Editing self = *this;
            undo->registerUndoWithTarget(chapter, [self, range, before] { self.restore(range, before); });
            undo->setActionName(insertAnnotationName());
        }
    }

    // Undo of a removal: the links as they were. A whole annotated passage is annotated again;
    // a web link or part of a passage only gets its link back (it never enters the list).
    void restore(TextRange range, const QLRYlinkRuns::Runs &runs) const
    {
        // A single run that fills the range is the case in which remove may have taken the entry
        // out of the list, so annotate puts link and entry back together.
        if (runs.size() == 1 && runs.front().first == range)
            if (const auto annotation = runs.front().second.as<QLRYannotation>()) {
                annotate(range, annotation);
                return;
            }
        const auto text = storage();
        text->beginEditing();
        for (const auto &[run, link] : runs)
            text->addAttribute(linkKey, link, run);
        text->endEditing();
        if (undo) {
            const Editing self = *this;
            undo->registerUndoWithTarget(chapter, [self, range] { self.remove(range); });
            undo->setActionName(insertAnnotationName());
        }
    }
};

} // namespace

QLRYannotationController::QLRYannotationController(std::shared_ptr<QLRYchapter> chapter, qlry::UndoManager *undoManager,
                                                   QObject *parent)
    : QObject(parent), m_chapter(std::move(chapter)), m_undoManager(undoManager)
{
    // One observer serves the chapter's list and the sort preference, since either of them changes
    // what annotationList returns.
    m_listObserver = std::make_unique<qlry::FunctionObserver>(
            [this](const QString &, qlry::Object *, const qlry::KeyValueChange &) { emit annotationListChanged(); });
    m_chapter->addObserver(m_listObserver.get(), QStringLiteral("annotations"));
    qlry::UserDefaultsController::shared()->values()->addObserver(m_listObserver.get(), QStringLiteral("sortBookmarks"));
    textStorage()->addListener(this);
    // Once control is back in the loop, so that a selection dragged over many characters
    // validates once.
    connect(this, &QLRYannotationController::validationNeeded, this,
            [] { qlry::CommandRouter::instance().requestValidation(); });

    auto &center = qlry::NotificationCenter::defaultCenter();
    m_deletedToken = center.addObserver(QLRYannotationWasDeletedNotification, nullptr, [this](const qlry::Notification &n) {
        if (!n.object || n.object == m_chapter.get() || n.object == textStorage().get())
            annotationsChanged();
    });
    // The pop-up shows the names: a renamed annotation shows at once.
    m_propertyToken = center.addObserver(QLRYobjectPropertyChangedNotification, nullptr, [this](const qlry::Notification &n) {
        if (const auto *annotation = dynamic_cast<const QLRYannotation *>(n.object); annotation && holdsAnnotation(annotation))
            emit annotationListChanged();
    });
}

QLRYannotationController::~QLRYannotationController()
{
    // The panes' mirrors may be gone already: they are not touched here.
    m_listObserver->stopObservingAll();
    // The storage belongs to the chapter, which others may keep alive, so it must not go on
    // calling this listener.
    stopListeningAll();
}

std::shared_ptr<ZWWordCountingTextStorage> QLRYannotationController::textStorage() const
{
    return m_chapter->text();
}

void QLRYannotationController::addPane(QTextEdit *view, qlry::TextStorageMirror *mirror)
{
    if (!view || !mirror)
        return;
    // Adding a view again replaces its entry and its mirror, instead of connecting its signals a
    // second time.
    removePane(view);
    m_panes.push_back(Pane{view, mirror});
    mirror->setLinkFormat(m_visible ? linkTextFormat() : QTextCharFormat());
    QLRYlinkClicks *clicks = QLRYlinkClicks::install(view);
    clicks->setShowsPointingHand(m_visible);
    connect(clicks, &QLRYlinkClicks::linkClicked, this, [this](const Value &link) { linkClicked(link); });
    connect(view, &QTextEdit::selectionChanged, this, [this] { emit validationNeeded(); });
    // A pane going away may outlive its mirror (the window is deleted later): forget it only.
    connect(view, &QObject::destroyed, this, [this](QObject *gone) {
        std::erase_if(m_panes, [gone](const Pane &p) { return !p.view || p.view == gone; });
    });
}

void QLRYannotationController::removePane(QTextEdit *view)
{
    for (auto it = m_panes.begin(); it != m_panes.end();) {
        // An entry whose view is gone is not skipped but erased below, whatever view was asked
        // for; its mirror is then left alone, since it may be gone too.
        if (it->view && it->view != view) {
            ++it;
            continue;
        }
        if (it->view) {
            disconnect(it->view, nullptr, this, nullptr);
            if (QLRYlinkClicks *clicks = QLRYlinkClicks::forView(it->view)) {
                disconnect(clicks, nullptr, this, nullptr);
                clicks->setShowsPointingHand(false);
            }
            it->mirror->setLinkFormat(QTextCharFormat());
        }
        it = m_panes.erase(it);
    }
}

QTextEdit *QLRYannotationController::currentPane() const
{
    QTextEdit *main = nullptr;
    for (const Pane &pane : m_panes) {
        if (!pane.view)
            continue;
        if (!main) {
            main = pane.view;
            continue;
        }
        // The first living pane is the answer unless another one has the focus of its window. The
        // window's own focus widget is asked for, which stays set while another window is active.
        if (pane.view->window()->focusWidget() == pane.view)
            return pane.view;
    }
    return main;
}

TextRange QLRYannotationController::selectedRange() const
{
    QTextEdit *view = currentPane();
    if (!view)
        return TextRange{TextRange::NotFound, 0};
    const QTextCursor cursor = view->textCursor();
    const int length = textStorage()->length();
    // The view's document and the storage may differ in length, so both ends are held inside the
    // storage. With a length of 100, a selection from 95 to 104 gives location 95 and length 5.
    const int start = std::min(cursor.selectionStart(), length);
    return TextRange{start, std::clamp(cursor.selectionEnd(), start, length) - start};
}

QLRYannotationDrawer *QLRYannotationController::drawer() const
{
    return m_drawer;
}

void QLRYannotationController::setDrawer(QLRYannotationDrawer *drawer)
{
    if (m_drawer)
        disconnect(m_drawer, nullptr, this, nullptr);
    m_drawer = drawer;
    if (m_drawer)
        connect(m_drawer, &QLRYannotationDrawer::openChanged, this, [this] { emit validationNeeded(); });
}

void QLRYannotationController::annotateRange(TextRange range)
{
    if (range.isNotFound() || range.length <= 0)
        return;
    range = QLRYlinkRuns::clamped(*textStorage(), range);
    // The passage's first 32 characters at most become the name. Surrounding blanks stay in it;
    // trimming serves only the test below, which turns down a passage that opens with nothing but
    // blanks, or an empty one.
    const QString name = textStorage()->substring(TextRange{range.location, std::min(range.length, 32)});
    if (name.trimmed().isEmpty())
        return;
    auto annotation = std::make_shared<QLRYannotation>();
    annotation->setName(Value(name));
    annotateRangeWithObject(range, annotation);
}

void QLRYannotationController::annotateRangeWithObject(TextRange range, const std::shared_ptr<QLRYannotation> &annotation)
{
    if (!annotation)
        throw qlry::ProgrammingError(qlry::ProgrammingError::InvalidArgument,
                                     QStringLiteral("annotateRangeWithObject: annotation object cannot be nil"));
    range = QLRYlinkRuns::clamped(*textStorage(), range);
    if (range.length <= 0)
        return;
    Editing{m_chapter, m_undoManager, this}.annotate(range, annotation);
}

void QLRYannotationController::removeAnnotationFromRange(TextRange range)
{
    Editing{m_chapter, m_undoManager, this}.remove(range);
}

void QLRYannotationController::linkSelection()
{
    annotateRange(selectedRange());
}

void QLRYannotationController::removeAnnotation()
{
    const TextRange range = selectedRange();
    if (!range.isNotFound() && range.length > 0)
        removeAnnotationFromRange(range);
}

qlry::ValueList QLRYannotationController::annotationList() const
{
    const qlry::ListRef list = m_chapter->annotations();
    // Sorting works on a copy, so the chapter keeps its own order and shows it again once the
    // preference is off. The sort is stable: entries of equal name stay in chapter order.
    qlry::ValueList entries(list->begin(), list->end());
    if (sortsBookmarks())
        std::stable_sort(entries.begin(), entries.end(), [](const Value &a, const Value &b) {
            const auto left = a.as<QLRYbaseModel>();
            const auto right = b.as<QLRYbaseModel>();
            return left && right && left->compareNames(*right) < 0;
        });
    return entries;
}

bool QLRYannotationController::gotoBookmark(const std::shared_ptr<QLRYannotation> &annotation)
{
    QTextEdit *view = currentPane();
    if (!annotation || !view)
        return false;
    const auto text = textStorage();
    const int length = text->length();
    for (int i = 0; i < length;) {
        TextRange run;
        const Value link = text->storedAttributeAtIndex(linkKey, i, &run);
        if (link.toObject().get() == annotation.get()) {
            QTextCursor cursor(view->document());
            // QTextDocument counts the final paragraph end as a character, so the last valid
            // position is the count less one: 0 in an empty document, whose count is 1.
            cursor.setPosition(std::min(run.location, view->document()->characterCount() - 1));
            view->setTextCursor(cursor);
            view->ensureCursorVisible();
            showAnnotationDetail(annotation);
            return true;
        }
        // Moves on by at least one character, so the loop ends even if a run is reported empty.
        i = std::max(run.end(), i + 1);
    }
    return false;
}

void QLRYannotationController::showAnnotationDetail(const std::shared_ptr<QLRYannotation> &annotation)
{
    if (!m_drawer)
        return;
    m_drawer->setAnnotation(annotation);
    // toggleDrawer is reached only with the drawer closed, so here it can open the drawer but not
    // close it.
    if (!m_drawer->isOpen())
        toggleDrawer();
}

void QLRYannotationController::annotationsChanged()
{
    m_chapter->buildAnnotations();
}

void QLRYannotationController::setAnnotationsAreVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    for (const Pane &pane : m_panes) {
        if (!pane.view)
            continue;
        pane.mirror->setLinkFormat(visible ? linkTextFormat() : QTextCharFormat());
        if (QLRYlinkClicks *clicks = QLRYlinkClicks::forView(pane.view))
            clicks->setShowsPointingHand(visible);
    }
    emit annotationsVisibilityChanged(visible);
    emit validationNeeded();
}

bool QLRYannotationController::isDrawerOpen() const
{
    return m_drawer && m_drawer->isOpen();
}

void QLRYannotationController::toggleDrawer()
{
    if (!m_drawer)
        return;
    if (m_drawer->isOpen()) {
        m_drawer->closeDrawer();
        return;
    }
    QTextEdit *view = currentPane();
    m_drawer->openInWindow(view ? view->window() : m_drawer->parentWidget());
}

QTextCharFormat QLRYannotationController::linkTextFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::blue));
    format.setFontUnderline(true);
    return format;
}

void QLRYannotationController::linkClicked(const Value &link)
{
    if (const auto annotation = link.as<QLRYannotation>()) {
        // With the marks hidden, a click on an annotated passage does nothing, but a web link
        // below still opens.
        if (m_visible)
            showAnnotationDetail(annotation);
        return;
    }
    if (link.kind() == Value::Kind::Url)
        QLRYclickableURLField::openAddress(link.toUrl());
    else if (link.isString())
        QLRYclickableURLField::openAddress(QUrl(link.toString(), QUrl::StrictMode));
}

// Only the first selected character decides, as in Editing::remove. A selection that starts one
// character before a linked word therefore counts as unlinked, and one at the very end of the text
// has no character to ask.
bool QLRYannotationController::selectionStartHasLink() const
{
    const TextRange range = selectedRange();
    if (range.isNotFound() || range.location >= textStorage()->length())
        return false;
    return textStorage()->storedAttributeAtIndex(linkKey, range.location).isSomething();
}

bool QLRYannotationController::holdsAnnotation(const QLRYannotation *annotation) const
{
    return listHolds(*m_chapter, annotation);
}

void QLRYannotationController::textStorageDidProcessEditing(qlry::TextStorage &storage, const qlry::TextStorageEdit &edit)
{
    // Annotating and removing change attributes alone and keep the list themselves, so only edits
    // of the characters matter here.
    if (!(edit.mask & qlry::TextStorage::EditedCharacters))
        return;
    // Undo and redo of an edit (a paste, say) may take annotated text away or bring it back;
    // they are rare enough to build the list anew each time.
    if (m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing()) && m_chapter->countOfAnnotations() > 0) {
        // With an empty list there is nothing to lose, so such an undo goes on to the scan below,
        // which finds annotations that come back.
        annotationsChanged();
        return;
    }
    // Text that arrives with annotations of its own (a paste, a drop) brings them into the list.
    if (edit.range.length <= 0)
        return;
    for (const auto &[run, link] : QLRYlinkRuns::linkRunsInRange(storage, edit.range)) {
        const auto annotation = link.as<QLRYannotation>();
        // Typing inside a listed passage finds a known annotation and costs no rebuild; the first
        // unknown one is enough to start it.
        if (annotation && !holdsAnnotation(annotation.get())) {
            annotationsChanged();
            return;
        }
    }
}

bool QLRYannotationController::validateCommand(const QString &id, qlry::CommandState &state)
{
    QTextEdit *view = currentPane();
    const bool editable = view && !view->isReadOnly();
    const TextRange range = selectedRange();
    const bool selected = !range.isNotFound() && range.length > 0;
    // Linking and removing exclude each other, as the first needs a selection start without a link
    // and the second one with it. The commands that set only a title leave the enabled state as
    // the caller gave it, and an unknown id returns false with the state untouched.
    if (id == Commands::LinkSelection)
        state.enabled = editable && selected && !selectionStartHasLink();
    else if (id == Commands::RemoveAnnotation)
        state.enabled = editable && selected && selectionStartHasLink();
    else if (id == Commands::ToggleAnnotations)
        state.title = m_visible ? QCoreApplication::translate("Quillory", "Hide Annotation Marks")
                                : QCoreApplication::translate("Quillory", "Show Annotation Marks");
    else if (id == Commands::ToggleAnnotationsItem)
        state.title = m_visible ? QCoreApplication::translate("Quillory", "Hide Notes")
                                : QCoreApplication::translate("Quillory", "Show Notes");
    else if (id == Commands::ToggleDrawer) {
        state.enabled = m_drawer != nullptr;
        state.title = isDrawerOpen() ? QCoreApplication::translate("Quillory", "Hide Notes Drawer")
                                     : QCoreApplication::translate("Quillory", "Show Notes Drawer");
    } else if (id == Commands::OrderFrontLinkPanel)
        state.enabled = editable;
    else
        return false;
    return true;
}

bool QLRYannotationController::performCommand(const QString &id)
{
    if (id == Commands::LinkSelection)
        linkSelection();
    else if (id == Commands::RemoveAnnotation)
        removeAnnotation();
    else if (id == Commands::ToggleAnnotations || id == Commands::ToggleAnnotationsItem)
        toggleAnnotations();
    else if (id == Commands::ToggleDrawer)
        toggleDrawer();
    else if (id == Commands::OrderFrontLinkPanel) {
        // The panel needs the pane's mirror as well as its view, so the entry is looked up; with
        // no panes the command answers false.
        const auto it = std::find_if(m_panes.begin(), m_panes.end(), [this](const Pane &p) { return p.view == currentPane(); });
        if (it == m_panes.end())
            return false;
        QLRYlinkPanelController::sharedInstance()->orderFrontLinkPanel(it->view, it->mirror, m_undoManager);
    } else
        return false;
    return true;
}
