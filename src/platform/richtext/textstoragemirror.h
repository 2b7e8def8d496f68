#pragma once

#include "platform/richtext/textformatconversion.h"
#include "platform/richtext/textstoragelistener.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTextDocument;

namespace qlry {

class TextStorage;

// One view's copy of a storage's text. Qt lays a QTextDocument out once for all widgets that
// show it, so each view with a width of its own (a list preview, each pane of an editor, the
// full-screen editor) shows the text through a mirror: a document of its own that follows the
// storage edit by edit and shows the attributes as the storage reports them for display.
//
// Text typed into the mirror's document goes to the storage once, as one edit, and from there
// to every other mirror; the document it came from keeps it as typed and only takes the
// storage's attributes for it. Formatting changes made directly in the document are not taken
// over: format through the storage.
//
// The document is laid out by a TextDocumentLayout, so a view costs what it shows, not what
// the chapter holds; mirrors need a QGuiApplication, the storage does not. Display attributes
// are applied to the edited paragraphs only. Changes of formats alone (a QSyntaxHighlighter's
// marks) are never sent to the storage. The mirror owns the document: a widget showing it must
// let go of it before the mirror goes. The document keeps no undo stack of its own.
class TextStorageMirror : public TextStorageListener
{
public:
    // Sees each edit typed into the document (typing, deleting, pasting, dropping: anything
    // not coming from the storage) around the moment it goes to the storage. The storage still
    // holds the old characters in willStoreTyping, which answers the text to store in place of
    // the typed one (typed quotes made typographic, say); the document then shows that text.
    class TypingDelegate
    {
    public:
        virtual ~TypingDelegate() = default;
        virtual QString willStoreTyping(TextStorage &storage, TextRange replaced, const QString &typed) = 0;
        virtual void didStoreTyping(TextStorage &storage, TextRange replaced, const QString &stored) = 0;
    };

    TextStorageMirror();
    explicit TextStorageMirror(TextStorage *storage);
    ~TextStorageMirror() override;

    // Shows the storage's text (one full load) and follows it from then on.
    void attach(TextStorage *storage);
    // Stops following; the document keeps what it shows and edits to it go nowhere.
    void detach();
    TextStorage *storage() const { return m_storage; }
    bool isAttached() const { return m_storage != nullptr; }

    QTextDocument *document() const { return m_document.get(); }

    // Shows the display attributes of a range anew (the colours of the status list changed,
    // say) without touching the characters.
    void refreshDisplayAttributes(TextRange range);
    void refreshDisplayAttributes();

    // One delegate at a time; nothing stops it (it must outlive its registration).
    void setTypingDelegate(TypingDelegate *delegate) { m_typingDelegate = delegate; }
    TypingDelegate *typingDelegate() const { return m_typingDelegate; }

    // A view's own look over the stored one (the full-screen editor draws every character in
    // its colours): called on each display format as it is made. Set it before attaching, or
    // the text shown so far keeps its look until refreshed.
    using DisplayFormatAdjuster = std::function<void(QTextCharFormat &format)>;
    void setDisplayFormatAdjuster(DisplayFormatAdjuster adjuster);

    // Attributes are in points; the document lays out in pixels of this many per point. A
    // text scale draws the fonts that many times their size too (a view's zoom: with both
    // scaled, the text looks the same, only larger).
    void setPixelsPerPoint(double pixelsPerPoint, double textScale = 1.0);
    double pixelsPerPoint() const { return m_pixelsPerPoint; }
    double textScale() const { return m_textScale; }

    // How links show in this view alone, merged over the format of every run that carries the
    // link attribute (underlined and blue, say); an empty format shows them like the rest.
    void setLinkFormat(const QTextCharFormat &format);
    QTextCharFormat linkFormat() const { return m_linkFormat; }

    void textStorageDidProcessEditing(TextStorage &storage, const TextStorageEdit &edit) override;
    void textStorageWillBeDestroyed(TextStorage &storage) override;

private:
    void reload();
    void replaceFromStorage(int location, int oldLength, TextRange newRange);
    void applyDisplayFormats(TextRange range);
    // Styles, when given, are those of every paragraph of the document, in order.
    void applyBlockFormats(TextRange range, const std::vector<Value> *styles = nullptr);
    QTextCharFormat displayFormat(const Attributes &attributes);
    QTextCharFormat makeDisplayFormat(const Attributes &attributes);
    void contentsChanged(int position, int removed, int added);

    std::unique_ptr<QTextDocument> m_document;
    TextStorage *m_storage = nullptr;
    TypingDelegate *m_typingDelegate = nullptr;
    double m_pixelsPerPoint = textformat::ScreenPixelsPerPoint;
    double m_textScale = 1.0;
    bool m_applying = false; // our own changes to the document, not to be sent back
    // Edits forwarded from this document, until the storage reports them back.
    int m_echoCount = 0;
    int m_echoDelta = 0;
    TextStorageEdit m_echo;
    QSet<QString> m_imageNames;
    QTextCharFormat m_linkFormat;
    DisplayFormatAdjuster m_adjuster;
    std::vector<std::pair<Attributes, QTextCharFormat>> m_formatCache; // most recent first
};

} // namespace qlry
