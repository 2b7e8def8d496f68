#pragma once

#include <QString>

class QSplitter;

// Keeps a split view's layout in the defaults under "VuskNSSplitView Layout <name>": one
// rectangle string per pane ("{{x, y}, {w, h}}"), the empty rectangle for a collapsed one.
namespace QLRYsplitViewLayout {

QString defaultsKey(const QString &name);
void storeLayoutWithName(const QSplitter &splitter, const QString &name);
// Applies the entries for the panes that exist; nothing happens when nothing is stored.
void loadLayoutWithName(QSplitter &splitter, const QString &name);

QString stringFromRect(int x, int y, int width, int height);
// False for text that is not a rectangle string.
bool rectFromString(const QString &text, int *x, int *y, int *width, int *height);

} // namespace QLRYsplitViewLayout
