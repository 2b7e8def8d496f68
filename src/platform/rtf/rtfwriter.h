#pragma once

#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textattachment.h"

#include <QByteArray>

#include <functional>

namespace qlry {

// The file name under which an attachment is stored beside the RTF (in an RTFD), or an empty
// string to leave the attachment out.
using AttachmentFileNamer = std::function<QString(const TextAttachmentRef &attachment)>;

// Writes RTF in the desktop platform's own shape: code page 1252, a font table of PostScript
// names, a colour table with its exact expanded form, one \pard per change of paragraph style
// and "\" + newline at paragraph ends. Runs without a font are written in Helvetica 12. Links
// whose value is a URL or a string become HYPERLINK fields; other link values are left out.
// Attachments are written only when a namer gives them a file name.
QByteArray writeRtf(const AttributedString &text, const AttachmentFileNamer &attachments = {});

} // namespace qlry
