/*
 * Translates attribute values into Qt formats for display: runs into character formats and
 * paragraph styles into block formats. charFormat uses qfontForFont and linkHref, while
 * fontForQFont goes the other way and composes a name from a Qt font. Lengths are scaled from
 * points to pixels by the ppp argument, but font sizes stay in points. Link values and paragraph
 * styles are also kept whole in a format property, because the Qt settings cannot express all of
 * them.
 */
#include "platform/richtext/textformatconversion.h"

#include <QTextOption>

namespace qlry::textformat {

QFont qfontForFont(const Font &font)
{
    QString family = font.name;
    QString style;
    // The style is what follows the last dash; a dash at the very start does not split the name.
    const int dash = int(family.lastIndexOf(u'-'));
    if (dash > 0) {
        style = family.mid(dash + 1);
        family.truncate(dash);
    }
    // "MT" is tested first because it stands last: "TimesNewRomanPSMT" loses "MT", then "PS", and
    // becomes "TimesNewRoman".
    if (family.endsWith(QLatin1String("MT")))
        family.chop(2);
    if (family.endsWith(QLatin1String("PS")))
        family.chop(2);
    QFont f;
    // The full name stays as a second choice in case no family goes by the shortened one.
    f.setFamilies({family, font.name});
    if (font.pointSize > 0)
        f.setPointSizeF(font.pointSize);
    if (style.contains(QLatin1String("Bold"), Qt::CaseInsensitive)
        || style.contains(QLatin1String("Heavy"), Qt::CaseInsensitive)
        || style.contains(QLatin1String("Black"), Qt::CaseInsensitive))
        f.setWeight(QFont::Bold);
    else if (style.contains(QLatin1String("Light"), Qt::CaseInsensitive))
        f.setWeight(QFont::Light);
    if (style.contains(QLatin1String("Italic"), Qt::CaseInsensitive)
        || style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive))
        f.setItalic(true);
    return f;
}

Font fontForQFont(const QFont &font)
{
    const QString family = font.family();
    const bool bold = font.weight() >= QFont::DemiBold;
    const bool italic = font.italic();
    QString style = bold && italic ? QStringLiteral("BoldItalic")
                    : bold         ? QStringLiteral("Bold")
                    : italic       ? QStringLiteral("Italic")
                                   : QString();
    // Without a suffix, qfontForFont would take the end of a dashed family for a style. "Foo-Bar"
    // becomes "Foo-Bar-Regular", which splits back into the family "Foo-Bar".
    if (style.isEmpty() && family.contains(u'-'))
        style = QStringLiteral("Regular");
    // pointSizeF is -1 for a font sized in pixels; such a font gets 12 points.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    return Font{style.isEmpty() ? family : family + u'-' + style, size};
}

QString linkHref(const Value &link)
{
    switch (link.kind()) {
    case Value::Kind::Url: return link.toUrl().toString();
    case Value::Kind::String: return link.toString();
    case Value::Kind::Object:
    case Value::Kind::Dictionary: return QStringLiteral("x-qlry-object:%1").arg(quintptr(link.toObject().get()), 0, 16);
    default: return {};
    }
}

QTextCharFormat charFormat(const Attributes &a, double ppp)
{
    QTextCharFormat f;
    const Value font = a.value(TextAttribute::Font);
    // Has to come first: FontPropertiesAll also copies underline, strike-out and letter spacing
    // from the font and would overwrite what is set below.
    if (font.kind() == Value::Kind::Font && font.toFont().isValid())
        f.setFont(qfontForFont(font.toFont()), QTextCharFormat::FontPropertiesAll);
    const Value fg = a.value(TextAttribute::ForegroundColor);
    if (fg.kind() == Value::Kind::Color && fg.toColor().isValid())
        f.setForeground(fg.toColor());
    const Value bg = a.value(TextAttribute::BackgroundColor);
    if (bg.kind() == Value::Kind::Color && bg.toColor().isValid())
        f.setBackground(bg.toColor());
    if (a.value(TextAttribute::Underline).toInteger() != 0)
        f.setFontUnderline(true);
    if (a.value(TextAttribute::Strikethrough).toInteger() != 0)
        f.setFontStrikeOut(true);
    // Only the sign matters, so a superscript of 2 looks the same as 1.
    const qint64 sup = a.value(TextAttribute::Superscript).toInteger();
    if (sup > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (sup < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    const Value kern = a.value(TextAttribute::Kern);
    if (kern.isNumber() && kern.toDouble() != 0.0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // At the default scale of 96/72, a kern of 1.5 points gives 2 pixels.
        f.setFontLetterSpacing(kern.toDouble() * ppp);
    }
    const Value link = a.value(TextAttribute::Link);
    if (link.isSomething() && !link.isNull()) {
        f.setAnchor(true);
        f.setAnchorHref(linkHref(link));
        f.setProperty(LinkValueProperty, QVariant::fromValue(link));
    }
    return f;
}

QTextBlockFormat blockFormat(const ParagraphStyle &s, double ppp)
{
    QTextBlockFormat f;
    switch (s.alignment) {
    // AlignAbsolute pins left and right even in right-to-left paragraphs, while AlignLeading, used
    // for natural alignment, follows the text direction.
    case TextAlignment::Left: f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case TextAlignment::Right: f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case TextAlignment::Center: f.setAlignment(Qt::AlignHCenter); break;
    case TextAlignment::Justified: f.setAlignment(Qt::AlignJustify); break;
    case TextAlignment::Natural: f.setAlignment(Qt::AlignLeading); break;
    }
    f.setLeftMargin(s.headIndent * ppp);
    // Qt counts the first line's indent from the left margin, so a hanging indent is negative. At
    // the default scale, headIndent 36 and firstLineHeadIndent 18 give a margin of 48 pixels and
    // an indent of -24.
    f.setTextIndent((s.firstLineHeadIndent - s.headIndent) * ppp);
    // A positive tail indent counts from the leading margin and depends on the page width;
    // only the form measured from the trailing margin maps onto a block format.
    if (s.tailIndent < 0)
        f.setRightMargin(-s.tailIndent * ppp);
    f.setTopMargin(s.paragraphSpacingBefore * ppp);
    f.setBottomMargin(s.paragraphSpacing * ppp);
    // A block format has a single line height setting, so the first match wins: multiple, equal
    // limits, minimum, then spacing. A multiple of 1.5 gives 150 percent; a maximum that differs
    // from the minimum has no effect here.
    if (s.lineHeightMultiple > 0 && s.lineHeightMultiple != 1.0)
        f.setLineHeight(s.lineHeightMultiple * 100.0, QTextBlockFormat::ProportionalHeight);
    else if (s.minimumLineHeight > 0 && s.minimumLineHeight == s.maximumLineHeight)
        f.setLineHeight(s.minimumLineHeight * ppp, QTextBlockFormat::FixedHeight);
    else if (s.minimumLineHeight > 0)
        f.setLineHeight(s.minimumLineHeight * ppp, QTextBlockFormat::MinimumHeight);
    else if (s.lineSpacing > 0)
        f.setLineHeight(s.lineSpacing * ppp, QTextBlockFormat::LineDistanceHeight);
    if (!s.tabStops.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const TextTab &t : s.tabStops) {
            QTextOption::TabType type = QTextOption::LeftTab;
            if (t.alignment == TextAlignment::Right)
                type = QTextOption::RightTab;
            else if (t.alignment == TextAlignment::Center)
                type = QTextOption::CenterTab;
            tabs.append(QTextOption::Tab(t.location * ppp, type));
        }
        f.setTabPositions(tabs);
    }
    f.setProperty(ParagraphStyleProperty, QVariant::fromValue(Value(s)));
    return f;
}

} // namespace qlry::textformat
