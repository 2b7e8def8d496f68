#pragma once

#include "platform/richtext/attributes.h"

namespace qlry {
class TextStorage;
}

// The typing attributes an empty text starts with (the editor's defaults), held until its
// first text comes: that text takes them beneath its own runs, so that what it brought along
// (a pasted font, say) stays. Each view of a chapter that can be typed into keeps one for the
// text it shows, and gives attributes() to its typing format.
class QLRYpendingTypingAttributes
{
public:
    // The text shown from now on (or none): the defaults wait while it is empty.
    void reset(qlry::TextStorage *text);
    void clear() { reset(nullptr); }
    // What waits; empty when nothing does.
    const qlry::Attributes &attributes() const { return m_attributes; }
    bool isPending() const { return !m_attributes.isEmpty(); }
    // After each change of the text: its first text takes what waits.
    void textChanged();

private:
    qlry::TextStorage *m_text = nullptr;
    qlry::Attributes m_attributes;
    bool m_applying = false;
};
