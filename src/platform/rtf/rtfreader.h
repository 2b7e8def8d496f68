#pragma once

#include "platform/result.h"
#include "platform/richtext/attributedstring.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace qlry {

// The contents of an attachment file named in the RTF (\NeXTGraphic), or nothing when the
// enclosing RTFD has no such file.
using AttachmentFileProvider = std::function<std::optional<QByteArray>(const QString &fileName)>;

// Reads RTF as the desktop platform writes it (and the common subset of other writers). Every
// run carries a font (Helvetica 12 where the RTF names none); a paragraph style is set only
// where the paragraph differs from the default one. Attachments are dropped unless a provider
// supplies their files. Fails on data that is not RTF and on groups nested deeper than 1024.
Result<AttributedString> readRtf(const QByteArray &data, const AttachmentFileProvider &attachments = {});

} // namespace qlry
