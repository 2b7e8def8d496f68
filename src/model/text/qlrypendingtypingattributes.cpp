/*
 * Holds the editor's defaults for an empty text and lays them beneath the first characters that
 * arrive, once per reset.
 */
#include "model/text/qlrypendingtypingattributes.h"

#include "model/text/qlrytypingattributes.h"
#include "platform/richtext/textstorage.h"

#include <utility>

void QLRYpendingTypingAttributes::reset(qlry::TextStorage *text)
{
    m_text = text;
    // A text that already has characters gets nothing, even if it is emptied later without another
    // reset.
    m_attributes = text && text->length() == 0 ? QLRYtypingAttributes::editorDefaults() : qlry::Attributes();
}

void QLRYpendingTypingAttributes::textChanged()
{
    // Applying them changes the text again: that change finds nothing waiting.
    if (m_attributes.isEmpty() || m_applying || !m_text || m_text->length() == 0)
        return;
    m_applying = true;
    const qlry::Attributes typing = std::exchange(m_attributes, {});
    QLRYtypingAttributes::applyBeneathRuns(*m_text, typing);
    m_applying = false;
}
