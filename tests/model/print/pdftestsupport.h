#pragma once

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Reading a PDF back with poppler's tools (poppler-utils).
namespace PdfTest {

inline QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, in reading order; with layout, lines keep their places (a header's
// left and right parts stay on one line).
inline QStringList pages(const QString &pdf, bool layout = true)
{
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    arguments << pdf << QStringLiteral("-");
    bool ok = false;
    const QString text = run(QStringLiteral("pdftotext"), arguments, &ok);
    if (!ok)
        return {};
    QStringList result = text.split(QChar(0x000C));
    if (!result.isEmpty() && result.last().trimmed().isEmpty())
        result.removeLast();
    return result;
}

// The lines of a page's text that hold something, trimmed, runs of spaces kept as one tab.
inline QStringList lines(const QString &page)
{
    QStringList result;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            result.append(t.split(QRegularExpression(QStringLiteral("\\s{2,}"))).join(QLatin1Char('\t')));
    }
    return result;
}

// Every word of the text, in order.
inline QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A page drawn as an image at a low resolution (pdftoppm).
inline QImage pageImage(const QString &pdf, int page, int dpi = 40)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    bool ok = false;
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), pdf, prefix},
        &ok);
    return ok ? QImage(prefix + QStringLiteral(".png")) : QImage();
}

// How many pixels of the image are close to a colour.
inline int pixelsNear(const QImage &image, const QColor &color, int tolerance = 40)
{
    int n = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance
                && std::abs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

} // namespace PdfTest
