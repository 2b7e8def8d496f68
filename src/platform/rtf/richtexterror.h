#pragma once

#include <QString>

namespace qlry {

// Errors of the rich-text codecs (RTF, RTFD, Word).
inline const QString RichTextErrorDomain = QStringLiteral("Quillory rich text");

enum RichTextErrorCode {
    NotRichText = 1, // data that is neither RTF nor flattened RTFD
    NestedTooDeeply = 2,
    CorruptRtfd = 3,
    WriteFailed = 4,
};

} // namespace qlry
