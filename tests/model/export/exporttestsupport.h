#pragma once

#include "../../platform/packagetesthelpers.h"

#include "model/export/manuscriptexport.h"
#include "model/items/qlrychapter.h"
#include "model/text/zwwordcountingtextstorage.h"

#include "platform/font.h"
#include "platform/richtext/attributedstring.h"
#include "platform/richtext/attributes.h"
#include "platform/rtf/rtfreader.h"

#include <QColor>
#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include <memory>

namespace exporttest {

// The text of a written book: the chapters' pages of an EPUB, the body of an OpenDocument or
// Word file, the text of an RTF file, the file itself otherwise.
inline QString bookText(ManuscriptFormat format, const QByteArray &bytes)
{
    QString text;
    switch (format) {
    case ManuscriptFormat::Epub:
        for (const auto &[name, part] : packagetest::unzip(bytes).asKeyValueRange())
            if (name.endsWith(QLatin1String(".xhtml")) && !name.endsWith(QLatin1String("nav.xhtml")))
                text += QString::fromUtf8(part);
        break;
    case ManuscriptFormat::OpenDocument:
        text = QString::fromUtf8(packagetest::unzip(bytes).value(QStringLiteral("content.xml")));
        break;
    case ManuscriptFormat::Word:
        text = QString::fromUtf8(packagetest::unzip(bytes).value(QStringLiteral("word/document.xml")));
        break;
    case ManuscriptFormat::Rtf:
        if (const auto rtf = qlry::readRtf(bytes))
            text = rtf->string();
        break;
    case ManuscriptFormat::Markdown:
    case ManuscriptFormat::PlainText:
        text = QString::fromUtf8(bytes);
        break;
    }
    return text;
}

inline qlry::Attributes styled(const QString &font, double size, const QColor &color = QColor())
{
    qlry::Attributes a;
    a.insert(qlry::TextAttribute::Font, qlry::Value(qlry::Font{font, size}));
    if (color.isValid())
        a.insert(qlry::TextAttribute::ForegroundColor, qlry::Value(color));
    return a;
}

inline std::shared_ptr<QLRYchapter> chapter(const QString &name, const qlry::AttributedString &text)
{
    auto c = std::make_shared<QLRYchapter>();
    c->setName(name);
    if (!text.isEmpty())
        c->setText(ZWWordCountingTextStorage::make(text));
    return c;
}

// Four chapters: a heading in bold 18, a red italic word, non-ASCII text in blue 14, and one
// chapter that never got any text.
struct SampleChapters
{
    QList<std::shared_ptr<QLRYchapter>> chapters;
    QString joined; // what the export holds, form feeds included

    SampleChapters()
    {
        qlry::AttributedString one;
        one.append(QStringLiteral("Chapter One\n"), styled(QStringLiteral("Helvetica-Bold"), 18));
        one.append(QStringLiteral("It was a "), styled(QStringLiteral("Times-Roman"), 12));
        one.append(QStringLiteral("dark"), styled(QStringLiteral("Times-Italic"), 12, Qt::red));
        one.append(QStringLiteral(" night.\n"), styled(QStringLiteral("Times-Roman"), 12));
        qlry::AttributedString three(QStringLiteral("“Ça va?” she asked — naïve café, ½ ∑ 日本."),
                                     styled(QStringLiteral("Times-Roman"), 14, Qt::blue));
        qlry::AttributedString four(QStringLiteral("The End"), styled(QStringLiteral("Helvetica"), 12));
        chapters = {chapter(QStringLiteral("One"), one), chapter(QStringLiteral("Two"), {}),
                    chapter(QStringLiteral("Three"), three), chapter(QStringLiteral("Four"), four)};
        joined = one.string() + QChar(0x000C) + three.string() + QChar(0x000C) + four.string() + QChar(0x000C);
    }
};

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One entry of a zip archive; empty when missing or unreadable.
inline QByteArray zipEntry(const QByteArray &data, const char *name)
{
    return packagetest::unzip(data).value(QString::fromUtf8(name));
}

// A run of a Word document's text with the properties the export sets.
struct WordRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    int halfPoints = 0;
    QString color;
    QString font;
};

// The body of word/document.xml read back: its characters (paragraphs end with "\n" except the
// last, page breaks are form feeds) and its runs.
struct WordBody
{
    QString text;
    QList<WordRun> runs;
    int pageBreaks = 0;
    bool wellFormed = false;

    // The run holding a piece of text.
    WordRun runWith(const QString &piece) const
    {
        for (const WordRun &r : runs)
            if (r.text.contains(piece))
                return r;
        return {};
    }
};

inline WordBody readWordBody(const QByteArray &documentXml)
{
    WordBody body;
    QXmlStreamReader r(documentXml);
    WordRun run;
    bool firstParagraph = true;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.qualifiedName();
        if (r.isStartElement()) {
            const auto val = r.attributes().value(QLatin1String("w:val"));
            if (name == u"w:p") {
                if (!firstParagraph)
                    body.text += QLatin1Char('\n');
                firstParagraph = false;
            } else if (name == u"w:r") {
                run = WordRun{};
            } else if (name == u"w:b") {
                run.bold = val.isEmpty() || val == u"1" || val == u"true";
            } else if (name == u"w:i") {
                run.italic = val.isEmpty() || val == u"1" || val == u"true";
            } else if (name == u"w:sz") {
                run.halfPoints = val.toInt();
            } else if (name == u"w:color") {
                run.color = val.toString();
            } else if (name == u"w:rFonts") {
                run.font = r.attributes().value(QLatin1String("w:ascii")).toString();
            } else if (name == u"w:br" && r.attributes().value(QLatin1String("w:type")) == u"page") {
                ++body.pageBreaks;
                body.text += QChar(0x000C);
                run.text += QChar(0x000C);
            } else if (name == u"w:t") {
                const QString t = r.readElementText();
                body.text += t;
                run.text += t;
            }
        } else if (r.isEndElement() && name == u"w:r") {
            body.runs.append(run);
        }
    }
    body.wellFormed = !r.hasError();
    return body;
}

} // namespace exporttest
