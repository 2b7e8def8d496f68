#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

class QLRYprojectDocument;

// The words a project defines: the words of the names of its items (characters, locations and
// every other item), lower-cased, which spell checking accepts. One per project, made on first
// use; rebuilt shortly after the project changes (an item renamed, added or removed).
class QLRYprojectWords : public QObject
{
    Q_OBJECT
public:
    static QLRYprojectWords *forDocument(QLRYprojectDocument *document);

    QSet<QString> words() const { return m_words; }
    // Builds the set again now.
    void rebuild();

signals:
    void wordsChanged();

private:
    explicit QLRYprojectWords(QLRYprojectDocument *document);

    QPointer<QLRYprojectDocument> m_document;
    QSet<QString> m_words;
    QTimer m_timer;
};
