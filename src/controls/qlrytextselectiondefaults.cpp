/*
 * Turns a text selection into a "{location, length}" string in the defaults and back. Restoring
 * checks the stored range against the text length before it touches the view, so a refused range
 * leaves the selection as it was.
 */
#include "controls/qlrytextselectiondefaults.h"

#include "platform/userdefaults.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>

namespace QLRYtextSelectionDefaults {

QString stringFromRange(qlry::TextRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

std::optional<qlry::TextRange> rangeFromString(const QString &text)
{
    // Only digits match, so negative numbers are refused here; numbers too large for an int fail
    // in toInt below.
    static const QRegularExpression form(QStringLiteral(R"(^\s*\{\s*(\d+)\s*,\s*(\d+)\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool locationOk = false;
    bool lengthOk = false;
    const qlry::TextRange range{match.captured(1).toInt(&locationOk), match.captured(2).toInt(&lengthOk)};
    if (!locationOk || !lengthOk)
        return std::nullopt;
    return range;
}

void storeSelection(const QTextEdit &view, const QString &key)
{
    // Start and end are in text order, so the direction of the selection is not kept: {5, 3} comes
    // back with its anchor at 5 and the caret at 8.
    const QTextCursor cursor = view.textCursor();
    qlry::UserDefaults::standard().setObjectForKey(
            stringFromRange({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()}), key);
}

bool restoreSelection(QTextEdit &view, const QString &key, int textLength)
{
    const qlry::Value stored = qlry::UserDefaults::standard().objectForKey(key);
    const std::optional<qlry::TextRange> range = stored.isString() ? rangeFromString(stored.toString()) : std::nullopt;
    // Added as qint64 because two large ints could overflow. A range may end exactly at the text's
    // end: {10, 5} passes with a length of 15 and fails with 14.
    if (!range || qint64(range->location) + range->length > textLength)
        return false;
    QTextCursor cursor(view.document());
    cursor.setPosition(range->location);
    cursor.setPosition(range->location + range->length, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    return true;
}

} // namespace QLRYtextSelectionDefaults
