#pragma once

#include "platform/object.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace qlry {

// A file embedded in rich text, standing on an attachment character (U+FFFC). Two attachments
// are the same only when they are the same object, so equal files stay separate runs.
class TextAttachment : public Object
{
    QLRY_OBJECT(TextAttachment)

public:
    TextAttachment() = default;
    TextAttachment(QString fileName, QByteArray contents);

    static std::shared_ptr<TextAttachment> make(QString fileName, QByteArray contents)
    {
        return std::make_shared<TextAttachment>(std::move(fileName), std::move(contents));
    }

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);
    QByteArray contents() const { return m_contents; }
    void setContents(const QByteArray &contents);

    // The contents decoded as a picture on first use; a null image when they are not one.
    QImage image() const;

private:
    QString m_fileName;
    QByteArray m_contents;
    mutable std::optional<QImage> m_image;
};

using TextAttachmentRef = std::shared_ptr<TextAttachment>;

} // namespace qlry
