#pragma once

#include "model/items/qlrybasemodel.h"

class QLRYscene;
class ZWWordCountingTextStorage;

// A chapter: rich text with a running word count, its scenes (the other side of each
// scene's chapter: the scene leads) and the annotations found in its text.
class QLRYchapter : public QLRYbaseModel
{
    QLRY_OBJECT(QLRYchapter)
public:
    QLRYchapter();
    explicit QLRYchapter(QLRYrootInit tag);
    ~QLRYchapter() override;

    // Stored and archived, not otherwise used.
    qlry::Value filePath() const { return m_filePath; }
    void setFilePath(const qlry::Value &path);

    // Filled with an empty list when read while empty.
    qlry::ListRef scenesInChapter();
    void setScenesInChapter(qlry::ListRef scenes);
    int countOfScenesInChapter();
    std::shared_ptr<QLRYscene> objectInScenesInChapterAtIndex(int index);
    // Inserts unless the list already holds the scene.
    void insertObjectInScenesInChapterAtIndex(std::shared_ptr<QLRYscene> scene, int index);
    void removeObjectFromScenesInChapterAtIndex(int index);

    // Filled with a new empty text storage when read while empty.
    std::shared_ptr<ZWWordCountingTextStorage> text();
    void setText(std::shared_ptr<ZWWordCountingTextStorage> text);
    // The key-value setter of "text": a word-counting storage is stored as it is; plain rich
    // text (an attributed string read from a file) or a plain string becomes a new
    // word-counting storage of it; anything else gives an empty text.
    void setTextValue(const qlry::Value &text);
    // Whether setTextValue keeps what the value holds.
    static bool isTextValue(const qlry::Value &text);

    // The annotations attached to the text, in text order; built from the text on first read.
    qlry::ListRef annotations();
    void setAnnotations(qlry::ListRef annotations);
    int countOfAnnotations();
    qlry::Value objectInAnnotationsAtIndex(int index);
    void insertObjectInAnnotationsAtIndex(qlry::Value annotation, int index);
    void removeObjectFromAnnotationsAtIndex(int index);
    // Rebuilds the list: one entry per run of the link attribute whose value is an annotation.
    void buildAnnotations();

    // Refuses a name with a slash (chapter names become file names).
    qlry::Result<void> validateNameError(const qlry::Value &name) const;
    qlry::Result<void> validateValueForKey(const qlry::Value &value, const QString &key) override;

    void removeRelationships() override;
    void breakReferenceCycles() override;

    static QStringList mutableKeys();
    static QStringList searchKeys();
    static QStringList toManyRelationshipKeys();
    static QString inverseForRelationshipKey(const QString &key);

protected:
    qlry::Value encodedValueForKey(const QString &key) override;

private:
    qlry::ListRef m_scenes;
    qlry::Value m_filePath;
    std::shared_ptr<ZWWordCountingTextStorage> m_text;
    qlry::ListRef m_annotations; // nothing until built
};
