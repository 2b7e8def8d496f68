#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <future>
#include <memory>

struct str_enchant_dict;

namespace qlry {

using EnchantDictHandle = str_enchant_dict *;

// The one spell-checking service of the process, on Enchant (with the installed hunspell
// dictionaries). Languages are Enchant's tags ("en_US", "de_DE"); the writer's own words go
// into Enchant's personal word list of the language, so they persist; ignored words last for
// the run. Answers are cached per language, so checking a word seen before costs a lookup.
// Main thread only.
//
// The settings (read by the interface layers, written by the preferences):
//  - "autoSpellCheck" (bool): text views check spelling as the writer types.
//  - "spellCheckLanguage" (string): the language to check in; empty for the automatic choice
//    (the language of the writer's locale when a dictionary for it is installed, else English).
class SpellChecker : public QObject
{
    Q_OBJECT
public:
    struct Language {
        QString tag;
        QString displayName; // "English (United States)", in that language's own words
    };

    static SpellChecker &shared();
    ~SpellChecker() override;

    // The installed dictionaries, sorted by display name; empty when Enchant has none.
    QList<Language> availableLanguages();
    bool hasLanguage(const QString &tag);
    static QString displayNameForLanguage(const QString &tag);

    // The automatic choice: the locale's language when installed ("de_AT", then any "de_*"),
    // else "en_US", else any English, else the first installed; empty when none is.
    QString automaticLanguage();
    // The language a setting names when it is installed, else the automatic one.
    QString resolvedLanguage(const QString &setting);

    // True for a correct word, and when the language has no dictionary (nothing is flagged
    // then).
    bool isWordCorrect(QStringView word, const QString &language);
    QStringList suggestionsForWord(QStringView word, const QString &language, int limit = 8);

    // Into the language's personal word list (kept on disk by Enchant).
    void addWordToDictionary(QStringView word, const QString &language);
    // Accepted in every language until the program ends.
    void ignoreWord(QStringView word);

    // Counts every change of what is accepted (a word added or ignored, a reload); highlighters
    // recheck when it moves.
    quint64 generation() const { return m_generation; }

    // Starts reading the language's dictionary on a thread of its own, so that it is ready when
    // the first window checks its text (reading one takes tens of milliseconds). Whatever asks
    // Enchant next waits for it first; so does the application's end.
    void preloadDictionary(const QString &language);

    // Lets go of Enchant and starts it again: the dictionaries and personal word lists are read
    // anew (after a change of ENCHANT_CONFIG_DIR, say). Ignored words are forgotten.
    void reload();

signals:
    void wordsChanged();

private:
    SpellChecker();
    struct Dictionary;
    Dictionary *dictionary(const QString &language);
    void finishPreload();
    void freeAll();

    struct Broker;
    std::unique_ptr<Broker> m_broker;
    QHash<QString, Dictionary *> m_dictionaries; // null for a language without a dictionary
    // While it runs, only that thread touches Enchant.
    std::future<EnchantDictHandle> m_preload;
    QString m_preloadLanguage;
    QSet<QString> m_ignored;
    QList<Language> m_languages;
    bool m_languagesListed = false;
    quint64 m_generation = 0;
};

} // namespace qlry
