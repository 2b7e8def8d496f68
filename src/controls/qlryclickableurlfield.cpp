/*
 * Derives an address from the field's text and opens it on a click. The text goes through
 * updateUrlFromText, which trims and transforms it, to setUrlString, which stores the result,
 * restyles the field and emits the signal. Typing does not start this; the end of editing or the
 * loss of focus does. A click takes another path: openAddress filters the address through
 * openableUrlFor and hands what is left to the opener, which is shared by all fields.
 */
#include "controls/qlryclickableurlfield.h"

#include "platform/valuetransformer.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QUrlQuery>

namespace {

QLRYclickableURLField::UrlOpener &urlOpener()
{
    // Starts out empty, which makes openAddress fall back on QDesktopServices.
    static QLRYclickableURLField::UrlOpener opener;
    return opener;
}

} // namespace

QLRYclickableURLField::QLRYclickableURLField(QWidget *parent) : QLineEdit(parent)
{
    setMouseTracking(true);
    // Text set by the program is taken over at once; a half-typed address is not published while
    // the field has the focus.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus())
            updateUrlFromText();
    });
    connect(this, &QLineEdit::editingFinished, this, &QLRYclickableURLField::updateUrlFromText);
    updateLook();
}

void QLRYclickableURLField::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

void QLRYclickableURLField::setUrlValueTransformerName(const QString &name)
{
    m_transformerName = name;
    updateUrlFromText();
}

void QLRYclickableURLField::setValueText(const QString &text)
{
    // Setting equal text again would still move the cursor and clear the undo history.
    if (text != this->text()) {
        setText(text);
        // A link reads from its start; setText scrolls to the end.
        if (!hasFocus())
            setCursorPosition(0);
    }
    // The textChanged handler skips a focused field and does not run for equal text, so both cases
    // are covered here.
    updateUrlFromText();
}

void QLRYclickableURLField::updateUrlFromText()
{
    const QString current = text().trimmed();
    QString address;
    if (!current.isEmpty()) {
        address = current;
        if (!m_transformerName.isEmpty()) {
            // An unknown transformer name, or a result that is not a string, gives an empty
            // address: the field then shows no link rather than one made from the raw text.
            const auto transformer = qlry::ValueTransformer::valueTransformerForName(m_transformerName);
            const qlry::Value transformed = transformer ? transformer->transformedValue(qlry::Value(current)) : qlry::Value();
            address = transformed.isString() ? transformed.toString() : QString();
        }
    }
    setUrlString(address);
}

void QLRYclickableURLField::setUrlString(const QString &urlString)
{
    // Several events lead here with the same address; listeners hear only of a real change, after
    // the look has been updated.
    if (urlString == m_urlString)
        return;
    m_urlString = urlString;
    updateLook();
    emit urlStringChanged(m_urlString);
}

QUrl QLRYclickableURLField::url() const
{
    if (m_urlString.isEmpty())
        return QUrl();
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl url(m_urlString, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

bool QLRYclickableURLField::isAllowedScheme(const QString &scheme)
{
    const QString s = scheme.toLower();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto");
}

QUrl QLRYclickableURLField::openableUrl() const
{
    return openableUrlFor(url());
}

QUrl QLRYclickableURLField::openableUrlFor(QUrl address)
{
    if (!address.isValid() || !isAllowedScheme(address.scheme()))
        return QUrl();
    if (address.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        if (address.path().isEmpty())
            return QUrl();
        QUrlQuery kept;
        const QUrlQuery query(address);
        // Copies the items in encoded form, so an escaped "&" inside a subject stays part of it.
        // From "subject=Hi&attach=x" only "subject=Hi" remains.
        for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded))
            if (QStringList{QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("cc"),
                            QStringLiteral("bcc")}
                        .contains(key.toLower()))
                kept.addQueryItem(key, value);
        // A null string removes the query altogether.
        if (kept.isEmpty())
            address.setQuery(QString());
        else
            address.setQuery(kept);
        address.setFragment(QString());
        return address;
    }
    return address.host().isEmpty() ? QUrl() : address;
}

bool QLRYclickableURLField::openUrl()
{
    return openAddress(url());
}

bool QLRYclickableURLField::openAddress(const QUrl &url)
{
    const QUrl address = openableUrlFor(url);
    if (!address.isValid())
        return false;
    return urlOpener() ? urlOpener()(address) : QDesktopServices::openUrl(address);
}

// Depends on the focus and on the address, so updateLook has to run after a change of either.
bool QLRYclickableURLField::showsLink() const
{
    return !hasFocus() && openableUrl().isValid();
}

bool QLRYclickableURLField::isOverText(const QPoint &position) const
{
    const QRect contents = contentsRect();
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // Assumes the text is scrolled to its start, which setCursorPosition(0) brings about in an
    // unfocused field. With contents starting at 0 and text 100 pixels wide, x from 0 to 106
    // counts as text.
    return position.x() >= contents.left() && position.x() <= contents.left() + textWidth + 6;
}

void QLRYclickableURLField::updateLook()
{
    const bool link = showsLink();
    QFont f = font();
    f.setUnderline(link);
    setFont(f);
    QPalette p = palette();
    // The plain colour comes from a new palette because the field's own may still hold the link's
    // blue.
    p.setColor(QPalette::Text, link ? QColor(Qt::blue) : QPalette().color(QPalette::Text));
    setPalette(p);
    // Clicked, a link opens rather than taking the focus; the keyboard still reaches it.
    setFocusPolicy(link ? Qt::TabFocus : Qt::StrongFocus);
    if (!link)
        unsetCursor();
}

void QLRYclickableURLField::mousePressEvent(QMouseEvent *event)
{
    // With a modifier key held, a click on a link edits the field instead of opening the address.
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && showsLink()
        && isOverText(event->position().toPoint())) {
        openUrl();
        event->accept();
        return;
    }
    // A link does not take the focus on a click (that would end the link look before the
    // click is seen); a click beside it starts editing.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QLineEdit::mousePressEvent(event);
}

void QLRYclickableURLField::mouseMoveEvent(QMouseEvent *event)
{
    if (showsLink() && isOverText(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(event);
}

void QLRYclickableURLField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    updateLook();
}

void QLRYclickableURLField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
    updateUrlFromText();
    // An unchanged address makes setUrlString return early, yet the lost focus alone can turn the
    // text into a link.
    updateLook();
}
