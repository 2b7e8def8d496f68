#pragma once

#include <QLineEdit>
#include <QString>
#include <QUrl>

#include <functional>

// A text field that shows a web or mail address as a link: underlined and blue while it is not
// being edited, with a pointing hand over it. A click on the text opens the address; a click
// beside it, or the keyboard, edits the field like a line edit. The address is the text passed
// through the value transformer named (one adding "http://" or "mailto:"), and only http,
// https and mailto addresses are ever opened: the text comes from a project file.
class QLRYclickableURLField : public QLineEdit
{
    Q_OBJECT
public:
    // Opens an address; answers whether it did. The default is the desktop's.
    using UrlOpener = std::function<bool(const QUrl &)>;

    explicit QLRYclickableURLField(QWidget *parent = nullptr);

    // The transformer (by registered name) that makes the address from the text; none keeps
    // the text as it is.
    QString urlValueTransformerName() const { return m_transformerName; }
    void setUrlValueTransformerName(const QString &name);

    // Shows a stored value: the text, and the address made from it.
    void setValueText(const QString &text);

    QString urlString() const { return m_urlString; }
    void setUrlString(const QString &urlString);
    // The address of urlString; an invalid URL when there is none.
    QUrl url() const;
    // The address that would be opened: url() when its scheme is allowed (and, for the web, it
    // names a host); otherwise an invalid URL. Mail addresses keep only the subject, body and
    // copy fields, so that no other field (an attachment, say) reaches the mail program.
    QUrl openableUrl() const;
    // Opens openableUrl(); answers whether an address was opened.
    bool openUrl();

    static bool isAllowedScheme(const QString &scheme);
    // The same rule for any address (a link in a text): the address that may be opened, or an
    // invalid URL; and opening it through the field's opener.
    static QUrl openableUrlFor(QUrl address);
    static bool openAddress(const QUrl &address);
    static void setUrlOpener(UrlOpener opener);

signals:
    void urlStringChanged(const QString &urlString);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateUrlFromText();
    void updateLook();
    bool showsLink() const;
    bool isOverText(const QPoint &position) const;

    QString m_transformerName;
    QString m_urlString;
};
