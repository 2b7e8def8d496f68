/*
 * Checks words through Enchant, with one broker, a dictionary per language opened on first use,
 * and a cache of verdicts in each. Words are brought to their lookup form first, so the caches,
 * the ignored words and Enchant all see the same spelling. One dictionary may be loading on
 * another thread with the same broker, so methods that use the broker wait for it through
 * finishPreload(). Changes to the accepted words raise m_generation and emit wordsChanged().
 */
#include "platform/spell/spellchecker.h"

#include "platform/log.h"
#include "platform/spell/spellwords.h"

#include <QCoreApplication>
#include <QLocale>

#include <enchant.h>

#include <algorithm>

namespace qlry {

namespace {

// A cache that would outgrow any book's vocabulary starts again.
constexpr qsizetype MaxCachedWords = 500000;

} // namespace

// Owns the Enchant broker, which is null if it could not start. Dictionaries must be given back
// before it is freed, so freeAll() comes before a Broker goes away.
struct SpellChecker::Broker {
    EnchantBroker *broker = enchant_broker_init();
    ~Broker()
    {
        if (broker)
            enchant_broker_free(broker);
    }
};

// The handle is not released by a destructor here; freeAll() returns it to its broker. The cache
// maps a lookup form to true when the word counts as correct.
struct SpellChecker::Dictionary {
    EnchantDict *dict = nullptr;
    QHash<QString, bool> cache;
};

// Never deleted, so it is still there for the routine that runs as the application ends.
SpellChecker &SpellChecker::shared()
{
    static SpellChecker *checker = new SpellChecker;
    return *checker;
}

SpellChecker::SpellChecker() : m_broker(std::make_unique<Broker>())
{
    if (!m_broker->broker)
        systemLog(QStringLiteral("Spell checking is not available: Enchant could not start."));
}

SpellChecker::~SpellChecker()
{
    freeAll();
}

// Only one language loads at a time; a request made while another is pending is dropped, and that
// dictionary is opened on first use instead.
void SpellChecker::preloadDictionary(const QString &language)
{
    if (!m_broker->broker || language.isEmpty() || m_preload.valid() || m_dictionaries.contains(language))
        return;
    static bool joinAtExit = false;
    if (!joinAtExit) {
        joinAtExit = true;
        // Before the libraries go: a thread still reading must not outlive the application.
        qAddPostRoutine([] { SpellChecker::shared().finishPreload(); });
    }
    m_preloadLanguage = language;
    // The thread gets the broker's pointer and its own copy of the tag and touches no member. Its
    // result enters m_dictionaries in finishPreload(), on the caller's thread.
    m_preload = std::async(std::launch::async, [broker = m_broker->broker, tag = language.toUtf8()] {
        return enchant_broker_request_dict(broker, tag.constData());
    });
}

// get() waits for the thread and leaves the future invalid, so further calls return at once. A
// failed load is stored as null, like one in dictionary().
void SpellChecker::finishPreload()
{
    if (!m_preload.valid())
        return;
    EnchantDict *dict = m_preload.get();
    Dictionary *d = nullptr;
    if (dict) {
        d = new Dictionary;
        d->dict = dict;
    } else {
        systemLog(QStringLiteral("No spelling dictionary for \"%1\".").arg(m_preloadLanguage));
    }
    m_dictionaries.insert(m_preloadLanguage, d);
}

// The preload is finished first, so its handle is in the table and freed with the others and no
// thread still uses the broker.
void SpellChecker::freeAll()
{
    finishPreload();
    for (Dictionary *d : std::as_const(m_dictionaries)) {
        if (d && d->dict && m_broker && m_broker->broker)
            enchant_broker_free_dict(m_broker->broker, d->dict);
        delete d;
    }
    m_dictionaries.clear();
}

// Also forgets the ignored words and the list of languages. Dictionary pointers obtained earlier
// are invalid afterwards.
void SpellChecker::reload()
{
    freeAll();
    m_broker = std::make_unique<Broker>();
    m_ignored.clear();
    m_languages.clear();
    m_languagesListed = false;
    ++m_generation;
    emit wordsChanged();
}

// "fr_FR" gives "Français (France)". A tag QLocale does not know is shown as it is.
QString SpellChecker::displayNameForLanguage(const QString &tag)
{
    const QLocale locale(tag);
    if (locale.language() == QLocale::C)
        return tag;
    QString name = locale.nativeLanguageName();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    // QLocale fills in a likely territory for a bare "fr", so one is named only when the tag has
    // one.
    if (tag.contains(u'_') || tag.contains(u'-')) {
        const QString territory = locale.nativeTerritoryName();
        if (!territory.isEmpty())
            name += QStringLiteral(" (%1)").arg(territory);
    }
    return name.isEmpty() ? tag : name;
}

// Asks Enchant once and keeps the answer, even an empty one, until reload().
QList<SpellChecker::Language> SpellChecker::availableLanguages()
{
    if (m_languagesListed || !m_broker->broker)
        return m_languages;
    finishPreload();
    m_languagesListed = true;
    QStringList tags;
    enchant_broker_list_dicts(
            m_broker->broker,
            [](const char *const tag, const char *const, const char *const, const char *const, void *data) {
                static_cast<QStringList *>(data)->append(QString::fromUtf8(tag));
            },
            &tags);
    tags.removeDuplicates();
    for (const QString &tag : std::as_const(tags))
        m_languages.append(Language{tag, displayNameForLanguage(tag)});
    // Equal display names are ordered by tag, which keeps the list stable.
    std::sort(m_languages.begin(), m_languages.end(), [](const Language &a, const Language &b) {
        const int c = QString::localeAwareCompare(a.displayName, b.displayName);
        return c != 0 ? c < 0 : a.tag < b.tag;
    });
    return m_languages;
}

// An exact match: "de" is not found when only "de_DE" is installed.
bool SpellChecker::hasLanguage(const QString &tag)
{
    if (tag.isEmpty())
        return false;
    const QList<Language> languages = availableLanguages();
    return std::any_of(languages.begin(), languages.end(), [&](const Language &l) { return l.tag == tag; });
}

// Tries the system's locale, then its language in any territory, then en_US, any English, and
// finally the first in the list. On a "de_AT" system with only de_DE and en_US the result is
// de_DE. Empty only when there are no dictionaries.
QString SpellChecker::automaticLanguage()
{
    const QList<Language> languages = availableLanguages();
    if (languages.isEmpty())
        return QString();
    auto first = [&](auto matches) -> QString {
        for (const Language &l : languages)
            if (matches(l.tag))
                return l.tag;
        return QString();
    };
    const QString localeName = QLocale::system().name(); // "de_AT"
    const QString localeLanguage = localeName.section(u'_', 0, 0);
    if (!localeLanguage.isEmpty() && localeLanguage != QLatin1String("C")) {
        if (hasLanguage(localeName))
            return localeName;
        const QString sameLanguage = first([&](const QString &tag) {
            // The underscore keeps a longer language code that merely begins with the same letters
            // from matching.
            return tag == localeLanguage || tag.startsWith(localeLanguage + u'_');
        });
        if (!sameLanguage.isEmpty())
            return sameLanguage;
    }
    if (hasLanguage(QStringLiteral("en_US")))
        return QStringLiteral("en_US");
    const QString english = first([](const QString &tag) { return tag == QLatin1String("en") || tag.startsWith(QLatin1String("en_")); });
    return english.isEmpty() ? languages.first().tag : english;
}

QString SpellChecker::resolvedLanguage(const QString &setting)
{
    return hasLanguage(setting) ? setting : automaticLanguage();
}

// A language without a dictionary is stored as null, so Enchant is asked and the log written once.
// The pointer holds until freeAll().
SpellChecker::Dictionary *SpellChecker::dictionary(const QString &language)
{
    finishPreload();
    auto it = m_dictionaries.constFind(language);
    if (it != m_dictionaries.constEnd())
        return *it;
    Dictionary *d = nullptr;
    if (m_broker->broker && !language.isEmpty()) {
        const QByteArray tag = language.toUtf8();
        if (EnchantDict *dict = enchant_broker_request_dict(m_broker->broker, tag.constData())) {
            d = new Dictionary;
            d->dict = dict;
        } else {
            systemLog(QStringLiteral("No spelling dictionary for \"%1\".").arg(language));
        }
    }
    m_dictionaries.insert(language, d);
    return d;
}

bool SpellChecker::isWordCorrect(QStringView word, const QString &language)
{
    if (word.isEmpty())
        return true;
    // Without a dictionary every word passes, so a text in that language is not flagged
    // throughout.
    Dictionary *d = dictionary(language);
    if (!d)
        return true;
    const QString form = spell::lookupForm(word);
    auto it = d->cache.constFind(form);
    if (it != d->cache.constEnd())
        return *it;
    // Looked up only on a cache miss; ignoreWord() updates the caches that already exist.
    bool correct = m_ignored.contains(form);
    if (!correct) {
        const QByteArray utf8 = form.toUtf8();
        // Below zero is an error of the provider: flag nothing rather than everything.
        correct = enchant_dict_check(d->dict, utf8.constData(), utf8.size()) <= 0;
    }
    // Dropping all verdicts costs no more than asking Enchant again.
    if (d->cache.size() >= MaxCachedWords)
        d->cache.clear();
    d->cache.insert(form, correct);
    return correct;
}

QStringList SpellChecker::suggestionsForWord(QStringView word, const QString &language, int limit)
{
    QStringList result;
    Dictionary *d = dictionary(language);
    if (!d || word.isEmpty())
        return result;
    // Returns at most limit different suggestions. The list belongs to Enchant and is freed below,
    // after its strings have been copied.
    const QByteArray utf8 = spell::lookupForm(word).toUtf8();
    size_t count = 0;
    char **suggestions = enchant_dict_suggest(d->dict, utf8.constData(), utf8.size(), &count);
    for (size_t i = 0; i < count && result.size() < limit; ++i) {
        QString s = QString::fromUtf8(suggestions[i]);
        // Keep the writer's apostrophe.
        if (word.contains(QChar(0x2019)))
            s.replace(u'\'', QChar(0x2019));
        // Compared after the apostrophe is replaced, since that can make two suggestions equal.
        if (!result.contains(s))
            result.append(s);
    }
    if (suggestions)
        enchant_dict_free_string_list(d->dict, suggestions);
    return result;
}

// Adds to Enchant's personal word list for this language. Without a dictionary nothing changes and
// no signal is sent.
void SpellChecker::addWordToDictionary(QStringView word, const QString &language)
{
    Dictionary *d = dictionary(language);
    if (!d || word.isEmpty())
        return;
    const QString form = spell::lookupForm(word);
    const QByteArray utf8 = form.toUtf8();
    enchant_dict_add(d->dict, utf8.constData(), utf8.size());
    // Other spellings of the word (its capitalised form) may now be correct too.
    d->cache.clear();
    ++m_generation;
    emit wordsChanged();
}

// Applies to all languages until reload() and is not passed to Enchant. Dictionaries opened later
// find the word in m_ignored on its first check.
void SpellChecker::ignoreWord(QStringView word)
{
    if (word.isEmpty())
        return;
    const QString form = spell::lookupForm(word);
    m_ignored.insert(form);
    for (Dictionary *d : std::as_const(m_dictionaries))
        if (d)
            d->cache.insert(form, true);
    ++m_generation;
    emit wordsChanged();
}

} // namespace qlry
