/*
 * Holds an embedded file's name and bytes and decodes them as a picture on demand. Both properties
 * are registered by key and announce their changes under the same keys; the decoded image is a
 * cache that only new contents discard.
 */
#include "platform/richtext/textattachment.h"

#include <QFileInfo>

namespace qlry {

const ClassInfo &TextAttachment::staticClassInfo()
{
    static const ClassInfo info = ClassInfo::build<TextAttachment>(
            QStringLiteral("TextAttachment"), &Object::staticClassInfo(), [](PropertyBuilder<TextAttachment> &b) {
                b.property("fileName", &TextAttachment::fileName, &TextAttachment::setFileName);
                b.property("contents", &TextAttachment::contents, &TextAttachment::setContents);
            });
    return info;
}

TextAttachment::TextAttachment(QString fileName, QByteArray contents)
    : m_fileName(std::move(fileName)), m_contents(std::move(contents))
{}

void TextAttachment::setFileName(const QString &fileName)
{
    setAnnounced(QStringLiteral("fileName"), m_fileName, fileName);
}

void TextAttachment::setContents(const QByteArray &contents)
{
    willChangeValueForKey(QStringLiteral("contents"));
    m_contents = contents;
    // Dropped before the change is announced, so an observer asking for the image gets one from
    // the new bytes.
    m_image.reset();
    didChangeValueForKey(QStringLiteral("contents"));
}

QImage TextAttachment::image() const
{
    if (!m_image) {
        // The file name's suffix is only a hint; the reader sniffs the bytes when it is wrong.
        const QByteArray hint = QFileInfo(m_fileName).suffix().toLower().toLatin1();
        QImage img = QImage::fromData(m_contents, hint.isEmpty() ? nullptr : hint.constData());
        if (img.isNull() && !hint.isEmpty())
            img = QImage::fromData(m_contents);
        // A null image is stored too, so contents that are no picture are not decoded again on
        // each call.
        m_image = std::move(img);
    }
    return *m_image;
}

} // namespace qlry
