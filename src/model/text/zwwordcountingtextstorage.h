#pragma once

#include "platform/archive/coding.h"
#include "platform/font.h"
#include "platform/richtext/textstorage.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// Posted on the default notification center after every character edit of a chapter text,
// with the storage as object. Its user info carries what the edit changed, each as a signed
// integer: the words (wordCount() - previousWordCount()) and the characters (the length of
// the new text minus that of the replaced range). The progress meter counts both from here.
inline const QString ZWTextStorageStatisticsDidChangeNotification
        = QStringLiteral("ZWTextStorageStatisticsDidChangeNotification");
inline const QString ZWTextStorageWordDifferenceKey = QStringLiteral("wordDifference");
inline const QString ZWTextStorageCharacterDifferenceKey = QStringLiteral("characterDifference");

// The text-status mark: its value is a status name from the user's status list, shown as a
// background colour that is never stored.
inline const QString QLRYtextStatusAttribute = QStringLiteral("QLRYtextStatusAttribute");

// A chapter's text with a running word count. A character edit recounts only the words of the
// paragraphs it touches, so a keystroke costs the same in a short and in a long chapter.
class ZWWordCountingTextStorage : public qlry::TextStorage, public qlry::Coding
{
    QLRY_OBJECT(ZWWordCountingTextStorage)

public:
    // The colour of a status name; an invalid colour when the status shows none.
    using StatusColorLookup = std::function<QColor(const QString &status)>;
    // The user's default text font, reported for runs that carry no font.
    using DefaultFontLookup = std::function<qlry::Font()>;

    ZWWordCountingTextStorage();
    explicit ZWWordCountingTextStorage(const qlry::AttributedString &text);
    ZWWordCountingTextStorage(const qlry::AttributedString &text, quint32 wordCount);

    static std::shared_ptr<ZWWordCountingTextStorage> make() { return std::make_shared<ZWWordCountingTextStorage>(); }
    static std::shared_ptr<ZWWordCountingTextStorage> make(const qlry::AttributedString &text)
    {
        return std::make_shared<ZWWordCountingTextStorage>(text);
    }

    quint32 wordCount() const { return m_wordCount; }
    // The characters: string(), or what a PlainCharactersReading decode kept.
    QString characters() const { return m_readCharacters ? *m_readCharacters : string(); }
    void setWordCount(quint32 count); // announced under "wordCount"
    quint32 previousWordCount() const { return m_previousWordCount; }

    // The words that begin inside the range; 0 for a not-found location.
    quint32 wordCountForRange(qlry::TextRange range) const;
    // The range widened outward to word boundaries.
    qlry::TextRange wordRangeForCharRange(qlry::TextRange range) const;

    qlry::Attributes attributesAtIndex(int index, qlry::TextRange *effectiveRange = nullptr) const override;
    void replaceCharactersInRange(qlry::TextRange range, const QString &text) override;
    using qlry::TextStorage::replaceCharactersInRange;

    // Removes the attachment attribute from every character of the range that is not an
    // attachment character. Attachments are never added.
    void fixAttachmentAttributeInRange(qlry::TextRange range);

    // Archived as an attributed string under its own class name. Reading counts the whole
    // text once (on the thread pool while a ZWWordCountBatch is open) and announces nothing:
    // opening a project is not typing.
    void encodeWithCoder(qlry::KeyedArchiver &coder) override;
    void initWithCoder(qlry::KeyedUnarchiver &coder) override;

    // While one lives on a thread, storages decoded there keep their characters only, for
    // characters(): no attributes, no text document, no word count. The importer indexes
    // characters and nothing else; such a storage is for reading, never for editing or showing.
    class PlainCharactersReading
    {
    public:
        PlainCharactersReading();
        ~PlainCharactersReading();
        PlainCharactersReading(const PlainCharactersReading &) = delete;
        PlainCharactersReading &operator=(const PlainCharactersReading &) = delete;
        static bool active();

    private:
        bool m_previous;
    };

    static void setStatusColorLookup(StatusColorLookup lookup);
    static void setDefaultFontLookup(DefaultFontLookup lookup);
    static qlry::Font defaultFont();

protected:
    void fixAttributesInRange(qlry::TextRange range) override;

private:
    // The text around an edit in which a recount is exact, and where it begins.
    QString recountWindow(qlry::TextRange range, int *windowStart) const;

    quint32 m_wordCount = 0;
    quint32 m_previousWordCount = 0;
    std::optional<QString> m_readCharacters;
};

using ZWWordCountingTextStorageRef = std::shared_ptr<ZWWordCountingTextStorage>;
