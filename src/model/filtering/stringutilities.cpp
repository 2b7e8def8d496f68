#include "model/filtering/stringutilities.h"

#include <QFileInfo>

#include <unicode/locid.h>
#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

namespace StringUtilities {

namespace {

icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &u)
{
    return QString(reinterpret_cast<const QChar *>(u.getBuffer()), u.length());
}

bool exists(const QString &path)
{
    // A dangling symbolic link occupies the name too.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Upper bound on numbered candidates; a folder with this many siblings is not a real case.
constexpr int MaxSafePathAttempts = 100000;

} // namespace

bool isEmptyString(const qlry::Value &object)
{
    if (object.isNothingOrNull())
        return true;
    return object.isString() && object.toString().isEmpty();
}

QString safeFilePath(const QString &path)
{
    if (!exists(path))
        return path;

    // Split off the extension of the last path component only ("/a.b/c" has none), and treat
    // a leading dot as part of the name (".hidden" has none).
    QString base = path;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const qsizetype slash = base.lastIndexOf(u'/');
    const qsizetype dot = base.lastIndexOf(u'.');
    QString stem = base;
    QString extension;
    if (dot > slash + 1 && dot < base.size() - 1) {
        stem = base.left(dot);
        extension = base.mid(dot + 1);
    }

    for (int n = 1; n <= MaxSafePathAttempts; ++n) {
        const QString candidate = extension.isEmpty() ? QStringLiteral("%1 %2").arg(stem).arg(n)
                                                      : QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension);
        if (!exists(candidate))
            return candidate;
    }
    return QString();
}

QString lowercaseString(const QString &string)
{
    if (string.isEmpty())
        return string;
    icu::UnicodeString u = toIcu(string);
    u.toLower(icu::Locale::getRoot());
    return fromIcu(u);
}

QString uppercaseString(const QString &string)
{
    if (string.isEmpty())
        return string;
    icu::UnicodeString u = toIcu(string);
    u.toUpper(icu::Locale::getRoot());
    return fromIcu(u);
}

QString capitalizedString(const QString &string)
{
    QString out;
    out.reserve(string.size());
    qsizetype i = 0;
    while (i < string.size()) {
        if (string.at(i).isSpace()) {
            out += string.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < string.size() && !string.at(end).isSpace())
            ++end;
        icu::UnicodeString word = toIcu(string.mid(i, end - i));
        word.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_WHOLE_STRING);
        out += fromIcu(word);
        i = end;
    }
    return out;
}

} // namespace StringUtilities
