#pragma once

#include "platform/object.h"
#include "platform/richtext/attributedstring.h"
#include "platform/richtext/textstoragelistener.h"

#include <QHash>
#include <QString>
#include <QTextBlock>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTextCharFormat;
class QTextDocument;

namespace qlry {

// The live, editable rich text of a chapter. Characters index 1:1 as UTF-16 units; a line
// break ('\n', '\r', U+2029) ends a paragraph. Every change is announced with edited() and,
// at the end of the editing pass, listeners (mirrors, counters) hear what changed.
//
// The characters and attributes are kept in a QTextDocument used as a piece table (an edit
// costs O(log n) plus the paragraph it touches). Nothing lays that document out: views show
// the text through a TextStorageMirror of their own. Usable without a QGuiApplication.
//
// A storage made from a text, or read from a file, keeps that text as it is and builds the
// document only when something needs it (an edit, a paragraph or attribute lookup, a mirror):
// the characters, the length, the runs and the attributed string come from the text itself,
// so that a project can be opened, counted and saved without a document per chapter.
class TextStorage : public Object
{
    QLRY_OBJECT(TextStorage)

public:
    using EditMask = unsigned;
    static constexpr EditMask EditedAttributes = 0x1;
    static constexpr EditMask EditedCharacters = 0x2;

    using RunFunction = std::function<void(TextRange, const Attributes &)>;

    TextStorage();
    explicit TextStorage(const AttributedString &text);
    ~TextStorage() override;

    // The characters (the text is cached until the next character edit).
    QString string() const;
    int length() const;
    QChar characterAtIndex(int index) const;
    // The characters of a range, without building the whole string.
    QString substring(TextRange range) const;
    // The paragraph around a range: from the start of the paragraph holding range.location to
    // the end of the one holding range.end(), its terminating line break included.
    TextRange paragraphRangeForRange(TextRange range) const;
    // The characters of those paragraphs, and where they begin.
    QString textOfParagraphs(TextRange range, int *start) const;

    // The attributes of one run as reported to whoever shows the text; a subclass may add or
    // replace display attributes here. The effective range stays inside the paragraph, and a
    // line break is a run of its own, so that a lookup never costs more than the paragraph.
    // An index at or past the end yields no attributes and {length, 0}.
    virtual Attributes attributesAtIndex(int index, TextRange *effectiveRange = nullptr) const;
    // One attribute as reported, with the longest range around the index over which it has
    // that value (across paragraphs), kept inside rangeLimit when one is given.
    Value attributeAtIndex(const QString &name, int index, TextRange *effectiveRange = nullptr,
                           std::optional<TextRange> rangeLimit = std::nullopt) const;
    // The attributes as stored, never the display layer.
    Attributes storedAttributesAtIndex(int index, TextRange *effectiveRange = nullptr) const;
    Value storedAttributeAtIndex(const QString &name, int index, TextRange *effectiveRange = nullptr,
                                 std::optional<TextRange> rangeLimit = std::nullopt) const;

    // Every character change goes through here. Inserted text takes the attributes of the
    // character before it (of the one after it at the start of the text).
    virtual void replaceCharactersInRange(TextRange range, const QString &text);
    // Replaces the characters (through the primitive above) and then sets the runs of text.
    void replaceCharactersInRange(TextRange range, const AttributedString &text);
    virtual void setAttributes(const Attributes &attributes, TextRange range);
    virtual void addAttribute(const QString &name, const Value &value, TextRange range);
    virtual void addAttributes(const Attributes &attributes, TextRange range);
    virtual void removeAttribute(const QString &name, TextRange range);
    void deleteCharactersInRange(TextRange range) { replaceCharactersInRange(range, QString()); }
    void insertString(const QString &text, int index) { replaceCharactersInRange(TextRange{index, 0}, text); }
    void appendString(const AttributedString &text) { replaceCharactersInRange(TextRange{length(), 0}, text); }

    // Stored attributes, by value.
    AttributedString attributedSubstring(TextRange range) const;
    AttributedString attributedString() const;
    // The attributes as reported (attributesAtIndex), by value: what a view or a printout shows.
    AttributedString displayAttributedSubstring(TextRange range) const;
    void setAttributedString(const AttributedString &text);
    // Maximal runs of equal stored attributes over a range.
    void enumerateRuns(TextRange range, const RunFunction &f) const;

    // Editing passes. Between beginEditing and the matching endEditing the announced edits are
    // gathered and processed once; outside of a pass each edit is processed at once.
    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_editingDepth > 0; }
    void edited(EditMask mask, TextRange range, int changeInLength);
    // What the pass being gathered or processed has changed so far.
    EditMask editedMask() const { return m_pending.mask; }
    TextRange editedRange() const { return m_pending.range; }
    int changeInLength() const { return m_pending.changeInLength; }

    // Listeners hear of every pass, in the order they were added.
    void addListener(TextStorageListener *listener);
    void removeListener(TextStorageListener *listener);

    // The backing document, for reading only (searching, for instance). Change the text only
    // through the storage, or nothing hears of it.
    const QTextDocument *document() const;
    // Whether the backing document has been built yet.
    bool isDocumentBuilt() const { return m_document != nullptr; }

protected:
    // Called once at the end of each pass over the edited range, before listeners hear of it.
    // The default does nothing; attribute changes made here join the pass.
    virtual void fixAttributesInRange(TextRange range);
    void processEditing();

    // Whether the pass being processed gave any characters an attachment attribute (when it
    // did not, there is no attachment to fix).
    bool editingAddedAttachments() const { return m_pendingAttachments; }

    // The primitives without announcements, for subclasses that announce themselves.
    void rawReplaceCharacters(TextRange range, const QString &text, const Attributes &attributes);
    void rawSetAttributes(const Attributes &attributes, TextRange range);
    // Replaces the whole text without announcing it and without building the document yet,
    // for a storage being read that nobody listens to.
    void rawSetUnbuiltText(const AttributedString &text);

private:
    template<typename Lookup>
    Value longestAttribute(const QString &name, int index, TextRange *effectiveRange,
                           std::optional<TextRange> rangeLimit, Lookup lookup) const;
    TextRange clamp(TextRange range) const;
    Attributes attributesOfFormat(int formatIndex, const QTextCharFormat &format) const;
    QTextBlock blockContaining(int index, int *start) const;
    void notifyListeners(const TextStorageEdit &edit);
    // The document, built from m_unbuiltText on first use.
    QTextDocument &backingDocument() const;

    mutable std::unique_ptr<QTextDocument> m_document;
    mutable std::optional<AttributedString> m_unbuiltText; // the text while there is no document
    mutable std::optional<QString> m_string;
    mutable QHash<int, Attributes> m_attributesByFormat;
    mutable QTextBlock m_blockCache; // the paragraph last looked up, until the next character edit
    mutable int m_blockCacheStart = 0;
    TextStorageEdit m_pending;
    mutable int m_length = 0;
    bool m_pendingAttachments = false;
    int m_editingDepth = 0;
    bool m_processing = false;
    std::vector<TextStorageListener *> m_listeners;
};

using TextStorageRef = std::shared_ptr<TextStorage>;

} // namespace qlry
