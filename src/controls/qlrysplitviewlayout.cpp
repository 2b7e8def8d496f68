/*
 * Writes the pane sizes of a splitter to the defaults as a list of rectangle strings and reads
 * them back by position in that list. Storing records whole rectangles, but loading uses only the
 * width or height that runs along the splitter.
 */
#include "controls/qlrysplitviewlayout.h"

#include "platform/list.h"
#include "platform/userdefaults.h"

#include <QRegularExpression>
#include <QSplitter>

namespace QLRYsplitViewLayout {

QString defaultsKey(const QString &name)
{
    return QStringLiteral("VuskNSSplitView Layout %1").arg(name);
}

QString stringFromRect(int x, int y, int width, int height)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(x).arg(y).arg(width).arg(height);
}

bool rectFromString(const QString &text, int *x, int *y, int *width, int *height)
{
    // Accepts four numbers with optional sign and loose spacing. Fractions are cut off, so "12.9"
    // becomes 12, and a text that does not match leaves the outputs untouched.
    static const QRegularExpression form(QStringLiteral(
            R"(^\s*\{\s*\{\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}\s*,\s*\{\s*(-?[\d.]+)\s*,\s*(-?[\d.]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    *x = int(match.captured(1).toDouble());
    *y = int(match.captured(2).toDouble());
    *width = int(match.captured(3).toDouble());
    *height = int(match.captured(4).toDouble());
    return true;
}

void storeLayoutWithName(const QSplitter &splitter, const QString &name)
{
    qlry::ValueList entries;
    const QList<int> sizes = splitter.sizes();
    // A Qt::Horizontal splitter sets its panes side by side with upright dividers, so the size
    // along it is a width.
    const bool vertical = splitter.orientation() == Qt::Horizontal;
    for (int i = 0; i < splitter.count(); ++i) {
        const QWidget *pane = splitter.widget(i);
        const int size = i < sizes.size() ? sizes.at(i) : 0;
        if (size == 0) {
            entries.append(stringFromRect(0, 0, 0, 0));
            continue;
        }
        const QRect frame = pane->geometry();
        // A pane at x 200, 300 wide and 500 high, gives "{{200, 0}, {300, 500}}", of which loading
        // takes the 300.
        entries.append(vertical ? stringFromRect(frame.x(), frame.y(), size, frame.height())
                                : stringFromRect(frame.x(), frame.y(), frame.width(), size));
    }
    qlry::UserDefaults::standard().setObjectForKey(qlry::List::make(entries), defaultsKey(name));
}

void loadLayoutWithName(QSplitter &splitter, const QString &name)
{
    const qlry::ListRef stored = qlry::UserDefaults::standard().objectForKey(defaultsKey(name)).toList();
    if (!stored)
        return;
    const bool vertical = splitter.orientation() == Qt::Horizontal;
    // Starting from the present sizes lets a pane with no entry, or with an unreadable one, keep
    // its own.
    QList<int> sizes = splitter.sizes();
    for (int i = 0; i < stored->count() && i < splitter.count() && i < sizes.size(); ++i) {
        int x = 0, y = 0, width = 0, height = 0;
        if (!rectFromString(stored->at(i).toString(), &x, &y, &width, &height))
            continue;
        const bool empty = width == 0 && height == 0;
        sizes[i] = empty ? 0 : (vertical ? width : height);
    }
    // setSizes shares out the splitter's existing space, so in a window of another size the stored
    // numbers act as proportions.
    splitter.setSizes(sizes);
}

} // namespace QLRYsplitViewLayout
