#pragma once

#include "editor/annotations/qlryannotationtextview.h"

namespace qlry {
class TextStorageMirror;
}

// One pane of a chapter editor: a text view of the chapter through a mirror of its own, so it
// wraps at its own width and zooms on its own; its clipboard carries the annotations.
//
// Zoom scales the pane's drawing by a factor f: what the pane shows is its bounds, its size
// divided by f, with a text inset of the whole part of 20 ÷ f points on every side (at 200%
// the bounds are halved and the inset is 10), so the text keeps the same distance from the
// edge on screen at every zoom.
//
// A comfortable line length: when the pane is wider than a page, the page (the text with its
// inset) is centred and the rest shown as margins beside it.
class QLRYchapterTextView : public QLRYannotationTextView
{
    Q_OBJECT
public:
    // The widest text column at 100%, in pixels.
    static constexpr int PageWidth = 720;
    static constexpr double BaseInset = 20.0;

    explicit QLRYchapterTextView(QWidget *parent = nullptr);

    // Shows the mirror's document (the mirror must outlive the view or be let go first).
    void setMirror(qlry::TextStorageMirror *mirror);
    qlry::TextStorageMirror *mirror() const { return m_mirror; }

    void setZoomFactor(double factor);
    double zoomFactor() const { return m_zoom; }
    // The pane's size in its own (zoomed) units.
    QSizeF boundsSize() const;
    // The text container inset, in those units.
    int textContainerInset() const;
    // The side margins beside the page, in pixels (0 while the pane is no wider than a page).
    int pageMargin() const { return m_pageMargin; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updatePageMargins();

    qlry::TextStorageMirror *m_mirror = nullptr;
    double m_zoom = 1.0;
    int m_pageMargin = 0;
};
