/*
 * Turns a passage of annotated text into clipboard data and back. On the way out, one text gives
 * both a keyed archive under the private type and plain characters. On the way in, the data passes
 * a size check, the unarchiver and a test of the root's type; then links of other kinds are taken
 * off and the annotations get new identifiers, so the result can go into a chapter beside the
 * originals.
 */
#include "editor/annotations/qlryannotatedtextpasteboard.h"

#include "model/items/modelregistration.h"
#include "model/items/qlryannotation.h"

#include "platform/archive/attributedstringobject.h"
#include "platform/archive/keyedarchiver.h"
#include "platform/archive/keyedunarchiver.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/textstorage.h"

#include <QMimeData>
#include <QSet>

using qlry::AttributedString;
using qlry::TextRange;
using qlry::Value;

namespace QLRYannotatedTextPasteboard {

namespace {

const QString errorDomain = QStringLiteral("Quillory");

qlry::Error failure(const QString &reason)
{
    return qlry::Error{errorDomain, 1, reason};
}

bool isKeptLink(const Value &link)
{
    return link.as<QLRYannotation>() || link.kind() == Value::Kind::Url || link.kind() == Value::Kind::String;
}

} // namespace

QByteArray dataForText(const AttributedString &text)
{
    // The text may carry annotations, which are model objects, so the model classes are registered
    // before the archiver runs.
    registerModelClasses();
    return qlry::KeyedArchiver::archivedDataWithRootObject(Value(qlry::AttributedStringObject::make(text, true)));
}

QString plainTextForText(const AttributedString &text)
{
    QString plain = text.string();
    plain.remove(QChar(qlry::AttachmentCharacter));
    // U+2029 is Unicode's paragraph separator, which other programs may not take as a line break.
    plain.replace(QChar(0x2029), QLatin1Char('\n'));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return plain;
}

QMimeData *mimeDataForText(const AttributedString &text)
{
    auto *data = new QMimeData;
    data->setData(mimeType, dataForText(text));
    data->setText(plainTextForText(text));
    return data;
}

bool offersAnnotatedText(const QMimeData *data)
{
    return data && data->hasFormat(mimeType);
}

qlry::Result<AttributedString> textFromData(const QByteArray &data)
{
    if (data.isEmpty() || data.size() > maximumDataSize)
        return failure(QStringLiteral("The annotated text on the clipboard is empty or too large."));
    registerModelClasses();
    const qlry::Result<Value> root = qlry::KeyedUnarchiver::unarchiveObjectWithData(data);
    if (!root)
        return root.error();
    AttributedString text;
    // Two kinds of root are accepted, an attributed string or a whole text storage; both end as
    // the same plain value type.
    if (auto plain = root->as<qlry::AttributedStringObject>())
        text = plain->attributedString();
    else if (auto storage = root->as<qlry::TextStorage>())
        text = storage->attributedString();
    else
        return failure(QStringLiteral("The clipboard holds no annotated text."));

    // One annotation may span several runs: it is one object and gets one new identifier.
    QSet<const QLRYannotation *> renamed;
    // Ranges are only noted during the walk and stripped after it, because removing an attribute
    // changes the very runs being walked.
    QList<TextRange> dropped;
    text.enumerateRuns([&](TextRange range, const qlry::Attributes &attributes) {
        const Value link = attributes.value(qlry::TextAttribute::Link);
        if (link.isNothing())
            return;
        if (!isKeptLink(link)) {
            dropped.append(range);
            return;
        }
        if (auto annotation = link.as<QLRYannotation>(); annotation && !renamed.contains(annotation.get())) {
            renamed.insert(annotation.get());
            annotation->setUid(QLRYbaseModel::generateUUID());
        }
    });
    for (const TextRange &range : dropped)
        text.removeAttribute(qlry::TextAttribute::Link, range);
    return text;
}

} // namespace QLRYannotatedTextPasteboard
