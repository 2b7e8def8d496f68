#pragma once

#include "platform/value.h"

#include <memory>

namespace qlry {
class UserDefaultsValues;
}

// The sizes and the scroll bar of the full-screen editor, from its settings. Margins and
// insets are in the zoomed text's units; on the screen they are that many times the zoom.
namespace QLRYfullScreenMetrics {

// "autoFullscreenMargin" off with a "fullScreenHorizontalMargin": that fraction of the window's
// content width. Otherwise the automatic margin, wider on wider screens:
// w × (w ÷ 12000) of the text view's width w (1280 gives 136.5).
double horizontalMargin(bool automatic, const qlry::Value &fraction, double contentWidth, double textViewWidth);
double autoHorizontalMargin(double textViewWidth);
// The margin as the side inset: negative counts as 0, cut to a whole number; 0 gives 10.
int horizontalInset(double margin);
// The whole part of 10 ÷ zoom (7 at 1.4).
int verticalInset(double zoom);
// "fullScreenZoom": at least 0.25 and at most 4; anything else (unset, not a number) is 1.4.
double zoom(const qlry::Value &value);

enum class ScrollBar {
    Hidden,      // "showFullscreenScrollbar" off
    Always,      // on, "autohideFullscreenScrollbar" off
    AtRightEdge, // both on: only while the pointer is in the rightmost strip
};
ScrollBar scrollBar(bool show, bool autohide);
// The width of the strip at the right edge that shows the scroll bar.
constexpr int scrollBarStripWidth = 30;

// The settings as they stand.
struct Settings
{
    double zoom = 1.4;
    bool autoMargin = true;
    qlry::Value marginFraction;
    ScrollBar scrollBar = ScrollBar::AtRightEdge;
    bool hideAnnotations = false;
    bool typewriterScrolling = false;
    bool showStatusLine = false;
};
Settings settings(const std::shared_ptr<qlry::UserDefaultsValues> &values);

} // namespace QLRYfullScreenMetrics
