/*
 * Builds the preferences window and moves each choice between its controls and the stored
 * defaults. The constructor sets up the widgets, creates the binding the panes need, fills the
 * panes one by one and then shows the General pane. Plain values go through the binding, while
 * fonts, colours, the paragraph style and the status list are read and written here, the first
 * three in archived form. Font, colour and folder choices come from a Qt dialog or from a function
 * installed in its place. Closing the window runs a last commit, so a half-typed value still
 * reaches the defaults.
 */
#include "qlryprefswc.h"

#include "qlrydefaultsbinding.h"
#include "qlrystatuslistmodel.h"
#include "ui_prefs.h"

#include "controls/qlrycolorpickerpopupbutton.h"
#include "controls/qlryimages.h"
#include "controls/qlrypendingedits.h"

#include "document/qlrytemplatescontroller.h"

#include "model/defaults/colorforcolorname.h"
#include "model/defaults/qlrydefaults.h"
#include "model/defaults/settingarchive.h"
#include "model/items/modelconstants.h"

#include "platform/accountservice.h"
#include "platform/notificationcenter.h"
#include "platform/richtext/textformatconversion.h"
#include "platform/spell/spellchecker.h"
#include "platform/xdgpaths.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <cmath>

using qlry::Value;

namespace {

// Looks the text up in the one translation context "Quillory", so the strings of this window share
// a context whichever function uses them.
QString translated(const char *text)
{
    return QCoreApplication::translate("Quillory", text);
}

// The three replaceable choosers. An empty function means that the matching Qt dialog is opened,
// which the callers test before each use.
struct Choosers
{
    QLRYprefsWC::FolderChooser folder;
    QLRYprefsWC::FontChooser font;
    QLRYprefsWC::ColorChooser color;
};

Choosers &choosers()
{
    // Created on first use and shared by the whole process, so functions installed here also serve
    // preferences windows made later.
    static Choosers c;
    return c;
}

// The pane images by the names the toolbar gives them, drawn by the style where the
// application has no image of its own.
QIcon paneIcon(const QString &image, QStyle::StandardPixmap fallback)
{
    // Three sources are tried in order: the application's own image, the desktop theme's icon, and
    // the style's standard icon when the theme has none.
    if (QLRYimages::hasImageNamed(image))
        return QLRYimages::iconNamed(image);
    const QIcon themed = QIcon::fromTheme(image == QLatin1String("generalPrefs") ? QStringLiteral("preferences-system")
                                          : image == QLatin1String("pen")       ? QStringLiteral("accessories-text-editor")
                                          : image == QLatin1String("fullscreen") ? QStringLiteral("view-fullscreen")
                                                                                  : QStringLiteral("emblem-default"));
    return themed.isNull() ? QApplication::style()->standardIcon(fallback) : themed;
}

// Draws a colour sample for a button, 28 by 16 pixels, with a transparent background so that the
// rounded corners show the button behind them.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(28, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorForColorName::shadowWithLevel(color, 0.35), 1));
    painter.setBrush(color);
    // The half-pixel offset puts the one-pixel outline on whole pixels: its centre runs from 0.5
    // to 27.5 across, so the stroke covers 0 to 28 and is not cut off.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 15), 3, 3);
    return QIcon(pixmap);
}

// Colours are kept in the defaults as archived bytes, so the value has to be unarchived before it
// can be used as a QColor. chooseColor writes the same form.
QColor storedColor(const QString &key)
{
    return unarchiveSettingValue(QLRYdefaultsBinding::value(key).toData()).toColor();
}

} // namespace

void QLRYprefsWC::setChoosersForTesting(FolderChooser folder, FontChooser font, ColorChooser color)
{
    // Replaces all three together. Passing an empty function for one of them brings its Qt dialog
    // back.
    choosers() = Choosers{std::move(folder), std::move(font), std::move(color)};
}

// The order of the steps matters: setupUi creates the widgets everything else refers to, the
// binding must exist before the panes bind to it, and switchView comes after the panes are filled
// because it sizes the window from their contents.
QLRYprefsWC::QLRYprefsWC()
    : m_window(new QMainWindow), m_ui(std::make_unique<Ui::QuilloryPreferences>()),
      m_restoreAlpha([this] { restoreWindowAlpha(); })
{
    m_ui->setupUi(m_window);
    m_window->setObjectName(QStringLiteral("QLRYprefsWindow"));
    // Wide enough for a folder's path and the longest choice.
    for (int i = 0; i < m_ui->panes->count(); ++i)
        m_ui->panes->widget(i)->setMinimumWidth(520);
    // The filter lets this object see the window's Close event without a subclass of QMainWindow;
    // eventFilter passes it to windowWillClose.
    m_window->installEventFilter(this);
    m_binding = new QLRYdefaultsBinding(this);
    createToolbar();
    buildGeneralPane();
    buildEditorPane();
    buildFullScreenPane();
    buildStatusPane();
    // Called once here because the toggled signals report only later changes, and the dependent
    // controls must match the check boxes from the start.
    updateEnabledControls();
    switchView(QStringLiteral("generalItem"));
    checkDotMacAccount();
}

QLRYprefsWC::~QLRYprefsWC()
{
    // The window has no parent widget, so it is deleted here, and its child widgets go with it.
    // The binding and the status model are children of this object and outlive it.
    delete m_window;
}

void QLRYprefsWC::showWindow()
{
    // Must be worked out before show(), which makes the window visible. The mark is a property on
    // the window itself, so later calls leave the window where the user put it.
    const bool first = !m_window->isVisible() && m_window->property("qlryShownOnce").isNull();
    // Reads the bound controls again, since defaults may have changed elsewhere while the window
    // was hidden.
    m_binding->refresh();
    m_window->show();
    if (first) {
        m_window->setProperty("qlryShownOnce", true);
        if (QScreen *screen = m_window->screen()) {
            // Centring waits until after show() because the frame geometry takes in the title bar
            // and borders only once the window system has added them.
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    m_window->raise();
    m_window->activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Toolbar and panes

QStringList QLRYprefsWC::toolbarDefaultItemIdentifiers()
{
    // These are the object names of the toolbar actions, the same strings that createToolbar
    // passes to switchView.
    return {QStringLiteral("generalItem"), QStringLiteral("editorItem"), QStringLiteral("fullscreenItem"),
            QStringLiteral("statusItem")};
}

void QLRYprefsWC::createToolbar()
{
    m_ui->prefsToolbar->setObjectName(QStringLiteral("QLRYtoolbar"));
    m_ui->prefsToolbar->setIconSize(QSize(32, 32));
    // Disables the action that would hide the toolbar from a context menu; without the toolbar
    // there would be no way to reach the other panes.
    m_ui->prefsToolbar->toggleViewAction()->setEnabled(false);
    auto *group = new QActionGroup(m_window);
    group->setExclusive(true);
    const struct
    {
        QAction *action;
        const char *image;
        QStyle::StandardPixmap fallback;
    } items[] = {
            {m_ui->generalItem, "generalPrefs", QStyle::SP_FileDialogDetailedView},
            {m_ui->editorItem, "pen", QStyle::SP_FileDialogContentsView},
            {m_ui->fullscreenItem, "fullscreen", QStyle::SP_TitleBarMaxButton},
            {m_ui->statusItem, "check", QStyle::SP_DialogApplyButton},
    };
    for (const auto &item : items) {
        item.action->setIcon(paneIcon(QString::fromLatin1(item.image), item.fallback));
        group->addAction(item.action);
        // The lambda outlives the local array, so it captures the action's pointer and not the
        // loop's reference.
        QAction *action = item.action;
        connect(action, &QAction::triggered, this, [this, action] { switchView(action->objectName()); });
    }
}

void QLRYprefsWC::switchView(const QString &identifier)
{
    // General is the starting value, so an identifier that matches none of the tests below ends up
    // there.
    QWidget *pane = m_ui->generalView;
    QAction *item = m_ui->generalItem;
    if (identifier == QLatin1String("editorItem")) {
        pane = m_ui->editorView;
        item = m_ui->editorItem;
    } else if (identifier == QLatin1String("statusItem")) {
        pane = m_ui->statusView;
        item = m_ui->statusItem;
    } else if (identifier == QLatin1String("fullscreenItem")) {
        pane = m_ui->fullscreenView;
        item = m_ui->fullscreenItem;
    }
    // Takes the name from the action chosen, not from the argument: an unknown identifier is
    // recorded as "generalItem".
    m_shownPane = item->objectName();
    // Needed when the call does not come from a click. setChecked does not emit triggered, so this
    // cannot call switchView again.
    item->setChecked(true);
    // Only the pane shown counts for the window's size.
    for (int i = 0; i < m_ui->panes->count(); ++i) {
        QWidget *page = m_ui->panes->widget(i);
        // A stacked widget takes its size hint from all its pages, so the largest pane would set
        // the size for the others. A page with the Ignored policy adds nothing to the hint.
        const QSizePolicy::Policy policy = page == pane ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(policy, policy);
    }
    m_ui->panes->setCurrentWidget(pane);
    // Kept before the resizing and put back after it, so the window grows or shrinks from a fixed
    // top left corner.
    const QPoint topLeft = m_window->pos();
    m_window->setWindowTitle(translated("Preferences — %1").arg(item->text()));
    m_window->adjustSize();
    // adjustSize limits a window to two thirds of the screen, so the full hint is set again for a
    // pane that needs more.
    m_window->resize(m_window->sizeHint());
    m_window->move(topLeft);
}

// ---------------------------------------------------------------------------------------------
// General

void QLRYprefsWC::buildGeneralPane()
{
    // The ids 0 and 1 are the tags that selectionDidChange receives.
    auto *startup = new QButtonGroup(m_window);
    startup->addButton(m_ui->openUntitledRadio, 0);
    startup->addButton(m_ui->openLastRadio, 1);
    // Two flags in the defaults stand for one choice. When both are set, the most recent project
    // wins; when neither is, no button is checked here.
    if (QLRYdefaultsBinding::value(QStringLiteral("lastDocAtStartup")).toBool())
        m_ui->openLastRadio->setChecked(true);
    else if (QLRYdefaultsBinding::value(QStringLiteral("untitledAtStartup")).toBool())
        m_ui->openUntitledRadio->setChecked(true);
    // idClicked answers to the user's clicks and not to setChecked, so showing the stored choice
    // does not write it back.
    connect(startup, &QButtonGroup::idClicked, this, &QLRYprefsWC::selectionDidChange);

    m_binding->bindSpinBox(m_ui->autoSaveSpin, QStringLiteral("autoSaveTimeInterval"));
    m_binding->bindLineEdit(m_ui->backupField, QStringLiteral("backupDestination"));
    connect(m_ui->browseBackupButton, &QPushButton::clicked, this, &QLRYprefsWC::browseForBackupDirectory);
    for (const QString &name : templatesArray())
        m_ui->templateCombo->addItem(name, name);
    // Bound after the names have been added, because a stored template can be selected only if its
    // entry is already in the list.
    m_binding->bindComboBox(m_ui->templateCombo, QStringLiteral("defaultTemplate"));
    m_binding->bindLineEdit(m_ui->authorField, QStringLiteral("authorName"));
}

void QLRYprefsWC::selectionDidChange(int tag)
{
    // Both flags are written for either tag, so that choosing one always clears the other.
    if (tag == 0) {
        QLRYdefaultsBinding::setValue(Value(true), QStringLiteral("untitledAtStartup"));
        QLRYdefaultsBinding::setValue(Value(false), QStringLiteral("lastDocAtStartup"));
    } else if (tag == 1) {
        QLRYdefaultsBinding::setValue(Value(false), QStringLiteral("untitledAtStartup"));
        QLRYdefaultsBinding::setValue(Value(true), QStringLiteral("lastDocAtStartup"));
    }
}

void QLRYprefsWC::browseForBackupDirectory()
{
    // The field may hold a path beginning with a tilde, which the file dialog would not expand by
    // itself.
    const QString start = qlry::XdgPaths::expandTilde(m_ui->backupField->text());
    const QString chosen =
            choosers().folder ? choosers().folder(m_window, start)
                              : QFileDialog::getExistingDirectory(m_window, translated("Folder for Backups"), start,
                                                                  QFileDialog::ShowDirsOnly);
    // An empty string means the dialog was cancelled, and the folder in the field stays.
    if (chosen.isEmpty())
        return;
    // Only the field is changed here; its binding, set up in buildGeneralPane, takes the path on
    // to "backupDestination".
    m_ui->backupField->setText(chosen);
}

QStringList QLRYprefsWC::templatesArray()
{
    // A separate flag marks the list as read, so an empty result is remembered too and the
    // templates are not looked up again.
    if (!m_templatesBuilt) {
        m_templates = QLRYtemplatesController().templateNames();
        m_templatesBuilt = true;
    }
    return m_templates;
}

// ---------------------------------------------------------------------------------------------
// Editor

void QLRYprefsWC::buildEditorPane()
{
    showFont();
    connect(m_ui->chooseFontButton, &QPushButton::clicked, this, &QLRYprefsWC::popFontPanel);

    const Value style = unarchiveSettingValue(QLRYdefaultsBinding::value(QStringLiteral("editorDefaultParagraphStyle")).toData());
    // The kind is tested first because the stored data may be absent or hold something else; the
    // built-in style then takes its place.
    m_paragraphStyle = style.kind() == Value::Kind::ParagraphStyle ? style.toParagraphStyle() : QLRYdefaults::defaultParagraphStyle();
    m_loading = true;
    m_ui->indentSpin->setValue(m_paragraphStyle.firstLineHeadIndent);
    m_ui->spacingSpin->setValue(m_paragraphStyle.paragraphSpacing);
    // A multiple of 0 or less means none is set, which the spin box shows as 1.0, single spacing.
    m_ui->lineHeightSpin->setValue(m_paragraphStyle.lineHeightMultiple > 0 ? m_paragraphStyle.lineHeightMultiple : 1.0);
    m_loading = false;
    // Connected after the stored style has been filled in, so that filling in the three boxes does
    // not count as an edit.
    for (QDoubleSpinBox *spin : {m_ui->indentSpin, m_ui->spacingSpin, m_ui->lineHeightSpin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &QLRYprefsWC::paragraphStyleEdited);

    m_binding->bindCheckBox(m_ui->rulerCheck, QStringLiteral("showRuler"));
    m_binding->bindCheckBox(m_ui->spellCheck, QStringLiteral("autoSpellCheck"));
    qlry::SpellChecker &spelling = qlry::SpellChecker::shared();
    const QString automatic = spelling.automaticLanguage();
    // When the spelling service reports a language for the automatic choice, its name is shown in
    // brackets; otherwise the entry says just "Automatic".
    m_ui->languageCombo->addItem(automatic.isEmpty() ? translated("Automatic")
                                                     : translated("Automatic (%1)")
                                                               .arg(qlry::SpellChecker::displayNameForLanguage(automatic)),
                                 QString());
    for (const qlry::SpellChecker::Language &language : spelling.availableLanguages())
        m_ui->languageCombo->addItem(language.displayName, language.tag);
    m_binding->bindComboBox(m_ui->languageCombo, QStringLiteral("spellCheckLanguage"));

    // Each entry has a translated label to show and a fixed word such as "Plain" as its data, so
    // the word stays the same in every interface language.
    m_ui->quoteCombo->addItem(translated("Straight, as typed"), QStringLiteral("Plain"));
    m_ui->quoteCombo->addItem(translated("Typographic (“ ” ‘ ’)"), QStringLiteral("Fancy"));
    m_ui->quoteCombo->addItem(translated("LaTeX (`` '' ` ')"), QStringLiteral("LaTeX"));
    m_binding->bindComboBox(m_ui->quoteCombo, QStringLiteral("quoteHandling"));
    m_ui->drawerCombo->addItem(translated("On the left"), QStringLiteral("Left"));
    m_ui->drawerCombo->addItem(translated("On the right"), QStringLiteral("Right"));
    m_binding->bindComboBox(m_ui->drawerCombo, QStringLiteral("editorDrawerEdge"));
    m_binding->bindCheckBox(m_ui->sortBookmarksCheck, QStringLiteral("sortBookmarks"));

    const double fade = QLRYdefaultsBinding::value(QStringLiteral("fadeTransparency")).toDouble();
    m_loading = true;
    // A missing or zero value counts as 0.5, shown as 50. Rounding is needed because 0.29 * 100
    // comes out just below 29 in floating point and a plain cast would give 28.
    m_ui->fadeSlider->setValue(int(std::lround((fade > 0 ? fade : 0.5) * 100)));
    m_ui->fadeValueLabel->setText(QStringLiteral("%1 %").arg(m_ui->fadeSlider->value()));
    m_loading = false;
    connect(m_ui->fadeSlider, &QSlider::valueChanged, this, &QLRYprefsWC::adjustTransparency);
}

// Shows the stored chapter font by a sample of itself, falling back to Courier 12 when none is
// stored, as popFontPanel does.
void QLRYprefsWC::showFont()
{
    const qlry::Font font = unarchiveSettingValue(QLRYdefaultsBinding::value(QStringLiteral("editorDefaultFont")).toData()).toFont();
    const QFont shown = qlry::textformat::qfontForFont(font.isValid() ? font : qlry::Font{QStringLiteral("Courier"), 12});
    QFont preview = shown;
    // The sample is held to 18 points so that a large font fits the field. The text still gives
    // the real size: a 24 point font is drawn at 18 and labelled 24.
    preview.setPointSizeF(std::min(shown.pointSizeF(), 18.0));
    m_ui->fontPreviewTextField->setFont(preview);
    m_ui->fontPreviewTextField->setText(
            translated("%1, %2 pt").arg(QFontInfo(shown).family(), QLocale().toString(shown.pointSizeF())));
}

void QLRYprefsWC::popFontPanel()
{
    const qlry::Font stored = unarchiveSettingValue(QLRYdefaultsBinding::value(QStringLiteral("editorDefaultFont")).toData()).toFont();
    const QFont initial = qlry::textformat::qfontForFont(stored.isValid() ? stored : qlry::Font{QStringLiteral("Courier"), 12});
    std::optional<QFont> chosen;
    if (choosers().font) {
        chosen = choosers().font(m_window, initial);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, m_window, translated("Chapter Font"));
        // On cancelling, the dialog returns the initial font, so ok is what tells a choice from a
        // cancel.
        if (ok)
            chosen = font;
    }
    if (chosen)
        changeFont(*chosen);
}

void QLRYprefsWC::changeFont(const QFont &font)
{
    // The font is converted to the platform layer's own type and archived, the form in which
    // showFont and popFontPanel read it. The preview is then drawn from the stored value.
    QLRYdefaultsBinding::setValue(Value(archiveSettingValue(Value(qlry::textformat::fontForQFont(font)))),
                                  QStringLiteral("editorDefaultFont"));
    showFont();
}

void QLRYprefsWC::paragraphStyleEdited()
{
    if (m_loading)
        return;
    m_paragraphStyle.firstLineHeadIndent = m_ui->indentSpin->value();
    m_paragraphStyle.paragraphSpacing = m_ui->spacingSpin->value();
    m_paragraphStyle.lineHeightMultiple = m_ui->lineHeightSpin->value();
    const Value archived(archiveSettingValue(Value(m_paragraphStyle)));
    // windowWillClose calls this with or without an edit, and the comparison keeps it from writing
    // a value that is already stored.
    if (!(archived == QLRYdefaultsBinding::value(QStringLiteral("editorDefaultParagraphStyle"))))
        QLRYdefaultsBinding::setValue(archived, QStringLiteral("editorDefaultParagraphStyle"));
}

void QLRYprefsWC::adjustTransparency(int sliderValue)
{
    if (m_loading)
        return;
    // The lower limit keeps the window visible while it demonstrates the setting: a slider value
    // of 5 gives 0.05, which is raised to 0.1, and 50 gives 0.5.
    const double alpha = std::clamp(sliderValue / 100.0, 0.1, 1.0);
    m_ui->fadeValueLabel->setText(QStringLiteral("%1 %").arg(sliderValue));
    // The window shows what a faded window will look like, until a second after the last move.
    m_window->setWindowOpacity(alpha);
    QLRYdefaultsBinding::setValue(Value(alpha), QStringLiteral("fadeTransparency"));
    m_restoreAlpha.start(1000);
}

void QLRYprefsWC::restoreWindowAlpha()
{
    m_window->setWindowOpacity(1.0);
}

// ---------------------------------------------------------------------------------------------
// Full screen

QList<double> QLRYprefsWC::fullscreenTextZoomSettings()
{
    return {1.0, 1.2, 1.4, 1.6, 1.8};
}

void QLRYprefsWC::buildFullScreenPane()
{
    connect(m_ui->foregroundButton, &QPushButton::clicked, this,
            [this] { chooseColor(QStringLiteral("fullScreenForegroundColor")); });
    connect(m_ui->backgroundButton, &QPushButton::clicked, this,
            [this] { chooseColor(QStringLiteral("fullScreenBackgroundColor")); });
    showColors();
    // The label is a percentage and the item's data is the factor itself: 1.4 is listed as "140
    // %".
    for (double zoom : fullscreenTextZoomSettings())
        m_ui->zoomCombo->addItem(QStringLiteral("%1 %").arg(std::lround(zoom * 100)), zoom);
    m_binding->bindComboBox(m_ui->zoomCombo, QStringLiteral("fullScreenZoom"));
    m_binding->bindCheckBox(m_ui->autoMarginCheck, QStringLiteral("autoFullscreenMargin"));
    m_binding->bindDoubleSpinBox(m_ui->marginSpin, QStringLiteral("fullScreenHorizontalMargin"), 100.0);
    m_binding->bindCheckBox(m_ui->showScrollbarCheck, QStringLiteral("showFullscreenScrollbar"));
    m_binding->bindCheckBox(m_ui->autohideScrollbarCheck, QStringLiteral("autohideFullscreenScrollbar"));
    m_binding->bindCheckBox(m_ui->hideAnnotationsCheck, QStringLiteral("hideAnnotationsInFullscreen"));
    m_binding->bindCheckBox(m_ui->typewriterCheck, QStringLiteral("fullScreenTypewriterScrolling"));
    m_binding->bindCheckBox(m_ui->statusLineCheck, QStringLiteral("fullScreenShowStatusLine"));
    connect(m_ui->autoMarginCheck, &QCheckBox::toggled, this, &QLRYprefsWC::updateEnabledControls);
    connect(m_ui->showScrollbarCheck, &QCheckBox::toggled, this, &QLRYprefsWC::updateEnabledControls);
}

// A fixed margin matters only while the automatic one is off, and hiding the scroll bar only while
// it is shown, so each control follows its check box.
void QLRYprefsWC::updateEnabledControls()
{
    m_ui->marginSpin->setEnabled(!m_ui->autoMarginCheck->isChecked());
    m_ui->autohideScrollbarCheck->setEnabled(m_ui->showScrollbarCheck->isChecked());
}

void QLRYprefsWC::showColors()
{
    const QColor foreground = storedColor(QStringLiteral("fullScreenForegroundColor"));
    const QColor background = storedColor(QStringLiteral("fullScreenBackgroundColor"));
    m_ui->foregroundButton->setIcon(swatch(foreground));
    m_ui->foregroundButton->setText(foreground.name());
    m_ui->backgroundButton->setIcon(swatch(background));
    m_ui->backgroundButton->setText(background.name());
}

// Serves both colour buttons; the key says which default is read for the starting colour and
// written with the choice.
void QLRYprefsWC::chooseColor(const QString &key)
{
    const QColor initial = storedColor(key);
    std::optional<QColor> chosen;
    if (choosers().color) {
        chosen = choosers().color(m_window, initial);
    } else {
        const QColor color = QColorDialog::getColor(initial, m_window, translated("Full-Screen Colour"));
        // The dialog reports a cancel as an invalid colour, which leaves chosen empty.
        if (color.isValid())
            chosen = color;
    }
    if (!chosen || !chosen->isValid())
        return;
    // Converted to RGB first, since a picked colour may be held in another form such as HSV; the
    // stored colours thus share one form.
    QLRYdefaultsBinding::setValue(Value(archiveSettingValue(Value(chosen->toRgb()))), key);
    showColors();
}

// ---------------------------------------------------------------------------------------------
// Status list

QStringList QLRYprefsWC::statusColors()
{
    return ColorForColorName::colorNames();
}

void QLRYprefsWC::buildStatusPane()
{
    m_statusModel = new QLRYstatusListModel(this);
    m_statusModel->setStatusList(QLRYdefaultsBinding::value(QStringLiteral("statusList")).toList());
    QTableView *table = m_ui->statusListTable;
    table->setModel(m_statusModel);
    // The view does not take ownership of a delegate, so the table is made its parent and deletes
    // it.
    table->setItemDelegateForColumn(QLRYstatusListModel::ColorColumn, new QLRYcolorpickerDelegate(table));
    table->horizontalHeader()->setSectionResizeMode(QLRYstatusListModel::NameColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(QLRYstatusListModel::ColorColumn, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(QLRYstatusListModel::ColorColumn, 120);
    table->verticalHeader()->hide();
    QFont font = table->font();
    font.setPointSizeF(10);
    table->setFont(font);
    // Rows follow the font's height with 8 pixels to spare: a font 16 pixels high gives rows of
    // 24.
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 8);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Connected after the list has been loaded, so loading is not taken for an edit and stored
    // again.
    connect(m_statusModel, &QLRYstatusListModel::statusListEdited, this, &QLRYprefsWC::statusColorChanged);

    connect(m_ui->addStatusButton, &QPushButton::clicked, this, [this, table] {
        const QModelIndex current = table->currentIndex();
        // The new status goes below the current row: with row 2 current it becomes row 3. With no
        // current row it is added at the end.
        const int row = current.isValid() ? current.row() + 1 : m_statusModel->rowCount();
        if (!m_statusModel->insertRow(row))
            return;
        const QModelIndex name = m_statusModel->index(row, QLRYstatusListModel::NameColumn);
        table->setCurrentIndex(name);
        table->setFocus();
        // Opens the name for typing at once, so a new row can be named without another click.
        table->edit(name);
    });
    connect(m_ui->removeStatusButton, &QPushButton::clicked, this, [this, table] {
        const QModelIndex current = table->currentIndex();
        if (current.isValid())
            m_statusModel->removeRow(current.row());
    });
    connect(m_ui->moveStatusUpButton, &QPushButton::clicked, this, [this] { moveSelectedStatus(-1); });
    connect(m_ui->moveStatusDownButton, &QPushButton::clicked, this, [this] { moveSelectedStatus(1); });
}

void QLRYprefsWC::moveSelectedStatus(int by)
{
    QTableView *table = m_ui->statusListTable;
    const QModelIndex current = table->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    const int to = row + by;
    // The first row cannot go up nor the last one down; such a request leaves the list as it is.
    if (to < 0 || to >= m_statusModel->rowCount())
        return;
    // Qt's moveRow takes the row before which the item is put, counted before the move. Moving row
    // 2 down gives to = 3 and a destination of 4; moving it up gives 1 for both. The selection
    // then follows the item to its new row.
    if (m_statusModel->moveRow(QModelIndex(), row, QModelIndex(), by > 0 ? to + 1 : to))
        table->setCurrentIndex(m_statusModel->index(to, current.column()));
}

qlry::ListRef QLRYprefsWC::statusListForPrefs() const
{
    return m_statusModel->statusList();
}

void QLRYprefsWC::setStatusListForPrefs(const qlry::ListRef &list)
{
    m_statusModel->setStatusList(list);
}

void QLRYprefsWC::statusColorChanged()
{
    // Stored before the notification goes out, so an observer that reads the defaults in answer
    // finds the new list.
    QLRYdefaultsBinding::setValue(Value(m_statusModel->copyOfStatusList()), QStringLiteral("statusList"));
    qlry::NotificationCenter::defaultCenter().postNotificationName(QLRYstatusListChangedNotification);
}

// ---------------------------------------------------------------------------------------------
// The online account

void QLRYprefsWC::checkDotMacAccount()
{
    // No account can be known here; a sign-up would need a service there is none of, so the
    // window offers none.
    m_userHasValidDotMacAccount = qlry::AccountService::storedAccount(QStringLiteral("QLRY")).has_value();
    // Set whatever the lookup found: it says that the check has been made, not that there is an
    // account.
    m_dotMacAccountHasBeenValidated = true;
}

// ---------------------------------------------------------------------------------------------
// Closing

void QLRYprefsWC::windowWillClose()
{
    // A cell being typed in, a spin box's half-typed number, the paragraph style.
    QLRYpendingEdits::commitOpenEditor(m_window);
    for (QDoubleSpinBox *spin : {m_ui->indentSpin, m_ui->spacingSpin, m_ui->lineHeightSpin})
        spin->interpretText();
    m_binding->commitEditing();
    paragraphStyleEdited();
    // The timer is stopped before the opacity is restored here, so a fade preview cut short by
    // closing neither fires later nor leaves the window faint when it is next shown.
    m_restoreAlpha.stop();
    restoreWindowAlpha();
}

bool QLRYprefsWC::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class returns false, so the window goes on to handle
    // the close itself.
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}
