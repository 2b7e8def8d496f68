/*
 * Carries out the commands of the command-line tool. QLRYrunCli picks a function by the first
 * argument; that function reads its own options, opens the project through openProject(), writes
 * results to one stream and complaints to the other, and returns the exit status. The commands
 * with options read the whole command line before they touch a file, so a mistake in it leaves
 * nothing half done. Dumping goes through itemJson() and jsonOf(), which turn model values into
 * JSON within fixed limits, while export, frequency and print share chaptersNamed() to choose
 * their chapters.
 */
#include "cli/clicommands.h"

#include "cli/syntheticproject.h"

#include "document/qlrydocumentcontroller.h"
#include "document/qlrymanuscriptsource.h"
#include "document/qlryprojectdocument.h"
#include "document/qlrywritinghistory.h"

#include "model/export/chapterexport.h"
#include "model/export/manuscriptexport.h"
#include "model/filtering/filteringoperators.h"
#include "model/items/qlrybasemodel.h"
#include "model/items/qlrychapter.h"
#include "model/items/qlrycustomobjectcontainer.h"
#include "model/items/qlryfilter.h"
#include "model/print/qlrychapterprintlayout.h"
#include "model/smartviews/smartviewselection.h"
#include "model/text/zwwordcountingtextstorage.h"
#include "model/textutilities/qlrywordfrequency.h"

#include "platform/manuscript/manuscriptlayout.h"
#include "platform/richtext/textstorage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>

#include <vector>

#include <optional>

using namespace qlry;

namespace {

// Goes to the error stream after a wrong command line, and to the output, followed by the longer
// help, when help was asked for. A new command or option belongs in both texts.
const char usage[] = "usage: quillory-cli dump --json FILE\n"
                     "       quillory-cli wordcount FILE\n"
                     "       quillory-cli check FILE\n"
                     "       quillory-cli generate [--words N] [--scenes N] [--characters N] OUT\n"
                     "       quillory-cli export --format epub|odt|md|rtf|docx|txt [--manuscript] [--notes]\n"
                     "                           [--no-title-page] [--title TITLE] [--author NAME] [--language TAG] [--chapter NAME]... FILE OUT\n"
                     "       quillory-cli frequency [--chapter NAME]... FILE\n"
                     "       quillory-cli print --pdf OUT [--chapter NAME]... FILE\n"
                     "       quillory-cli history FILE\n"
                     "       quillory-cli --help | --version\n";

const char help[] =
        "\n"
        "Reads, counts, checks, exports and makes Quillory project files without the application.\n"
        "FILE is a project (.quilloryproj), an outline folder (.qlryoutline) or an outline file\n"
        "(.qlryoutlinedoc).\n"
        "\n"
        "  dump --json FILE      print the project, its views and every item as JSON\n"
        "  wordcount FILE        print each chapter's name and words, then the total\n"
        "  check FILE            say whether the project is readable, and why not\n"
        "  generate ... OUT      write a made-up project (100000 words, 200 scenes and\n"
        "                        30 characters unless told otherwise)\n"
        "  export ... FILE OUT   write the chapters, or those named, into one RTF, Word or\n"
        "                        plain-text file, or write the book as EPUB, OpenDocument,\n"
        "                        Markdown, RTF, Word or plain text\n"
        "  frequency FILE        print every word of the chapters, or those named, with how\n"
        "                        often it occurs\n"
        "  print --pdf OUT FILE  print the chapters, or those named, into the PDF file OUT with\n"
        "                        the page headers of the print settings\n"
        "  history FILE          print the days written on in the project, oldest first:\n"
        "                        date, net words, words written, sessions, goal met (yes/no)\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong command line.\n"
        "The manual page quillory-cli(1) says more.\n";

// "1 chapter", "2 chapters".
QString counted(qint64 n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The project type is taken from the file's ending. An ending that stands for no known type is
// read as an ordinary project, so a renamed copy can still be opened.
QString typeOfFile(const QString &path)
{
    const QString type = QLRYdocumentController::typeForExtension(QFileInfo(path).suffix());
    return type.isEmpty() ? QLRYprojectDocument::projectType : type;
}

// The error text leaves out the path because the callers print it in front of the message.
Result<std::shared_ptr<QLRYprojectDocument>> openProject(const QString &path)
{
    // A symbolic link that leads nowhere (or in a loop) is read, so that the reader tells why.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return Error{QStringLiteral("quillory-cli"), 1, QStringLiteral("no such file")};
    return QLRYdocumentController::makeProjectWithContentsOfFile(path, typeOfFile(path));
}

// Keeps a message on one line, so that a script reading the error stream finds one complaint per
// line.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A smart view may have no source view; it then gets an empty name in the output.
QString displayNameOf(const std::shared_ptr<QLRYcustomObjectContainer> &view)
{
    return view ? view->displayName().toString() : QString();
}

// The name of an item, or JSON null when the value is no item or its name is not a string.
QJsonValue nameOf(const Value &value)
{
    if (auto item = value.as<QLRYbaseModel>())
        return item->name().isString() ? QJsonValue(item->name().toString()) : QJsonValue();
    return QJsonValue();
}

// A value of a hostile file may share its parts so that writing every path would never end
// (lists of lists sharing their halves): each list and dictionary is written once per value, no
// deeper than a few levels and no longer than a budget of entries; what is left out is "…".
struct JsonBudget
{
    // The outermost value has depth 0, so lists at depths 0 to 15 are written and one at depth 16
    // becomes "…".
    static constexpr int MaximumDepth = 16;
    // Counts list entries and tags together over the whole value, not for each list.
    qint64 entriesLeft = 100000;
    // The addresses of the lists already written. They are never taken out again, so a second
    // mention is shortened even where it is no loop but only the same list in another place.
    QSet<const void *> written;
};

const QString elided = QStringLiteral("…");

// Turns one model value into JSON. The key matters only for "notes" and "tags", which have a form
// of their own; everything else goes by the kind of the value. Entries inside a list are passed on
// without a key, so they go by kind alone.
QJsonValue jsonOf(const QString &key, const Value &value, JsonBudget &budget, int depth = 0)
{
    // Notes are stored as encoded data. They are shown as the text in them, where the general rule
    // for data below would give base64; notes of another kind become null.
    if (key == QLatin1String("notes"))
        return value.kind() == Value::Kind::Data ? QJsonValue(FilteringOperators::stringRepresentation(value.toData()))
                                                 : QJsonValue();
    // A tag is a dictionary, but only its name is of interest here. An entry that is no dictionary
    // is left out, though it still uses up one entry of the budget.
    if (key == QLatin1String("tags")) {
        QJsonArray names;
        if (ListRef tags = value.toList())
            for (const Value &tag : *tags) {
                // The budget is lowered before the test, so exactly 100000 entries get through and
                // the next one is replaced by "…" and ends the list.
                if (--budget.entriesLeft < 0) {
                    names.append(elided);
                    break;
                }
                if (DictionaryRef d = tag.toDictionary())
                    names.append(d->objectForKey(QStringLiteral("name")).toString());
            }
        return names;
    }
    switch (value.kind()) {
    case Value::Kind::Nothing:
    case Value::Kind::Null:
        return QJsonValue();
    case Value::Kind::Bool:
        return value.toBool();
    case Value::Kind::Integer:
        // JSON numbers are handled as doubles here, which hold whole numbers exactly up to 2^53.
        return double(value.toInteger());
    case Value::Kind::Double:
        return value.toDouble();
    case Value::Kind::String:
        return value.toString();
    case Value::Kind::Date:
        // Always in UTC, so that the same file gives the same output in every time zone.
        return value.toDate().toUTC().toString(Qt::ISODateWithMs);
    case Value::Kind::Data:
        return QString::fromLatin1(value.toData().toBase64());
    case Value::Kind::List: {
        const ListRef list = value.toList();
        // Both tests come before the list is opened: the first bounds the nesting, the second ends
        // loops and repeated parts.
        if (depth >= JsonBudget::MaximumDepth || budget.written.contains(list.get()))
            return elided;
        // Entered before its entries are visited. A list that contains itself then meets its own
        // address on the way down and ends there.
        budget.written.insert(list.get());
        QJsonArray entries;
        for (const Value &entry : *list) {
            if (--budget.entriesLeft < 0) {
                entries.append(elided);
                break;
            }
            // An item inside a list is given by its name only. Following it would lead from a
            // scene to its chapter and from there to further items, without a natural end.
            entries.append(entry.as<QLRYbaseModel>() ? nameOf(entry) : jsonOf(QString(), entry, budget, depth + 1));
        }
        return entries;
    }
    case Value::Kind::Object:
        // A tie to another item is written as that item's name, for the same reason as in lists.
        if (value.as<QLRYbaseModel>())
            return nameOf(value);
        return value.description(200);
    default:
        return value.description(200);
    }
}

// Starts a fresh budget for each value, so one oversized property cannot use up what the next one
// needs. A list that two properties share is written in both.
QJsonValue jsonOf(const QString &key, const Value &value)
{
    JsonBudget budget;
    return jsonOf(key, value, budget);
}

// One item with its class, its views and its properties. The names come in view order; asking for
// value(0) gives an empty text instead of failing when there are none.
QJsonObject itemJson(QLRYbaseModel &item, const QStringList &viewNames)
{
    QJsonObject object;
    object.insert(QStringLiteral("class"), item.className());
    object.insert(QStringLiteral("view"), viewNames.value(0));
    // An item may be listed by several plain views; "view" is the first of them.
    object.insert(QStringLiteral("views"), QJsonArray::fromStringList(viewNames));
    for (const QString &key : item.mutableKeysOfClass()) {
        const Value value = item.valueForKey(key);
        // The text of a chapter is written as plain text with its word count beside it. Text of
        // another type is left out, and in either case the general rule below is skipped.
        if (key == QLatin1String("text")) {
            if (auto text = value.as<ZWWordCountingTextStorage>()) {
                object.insert(QStringLiteral("text"), text->string());
                object.insert(QStringLiteral("wordCount"), double(text->wordCount()));
            }
            continue;
        }
        object.insert(key, jsonOf(key, value));
    }
    return object;
}

// Prints the project as one JSON object. It is built completely before anything is written, so a
// file that cannot be opened leaves the output empty.
int dump(const QString &path, QTextStream &out, QTextStream &err)
{
    auto opened = openProject(path);
    if (!opened) {
        err << path << ": " << oneLine(opened.errorString()) << "\n";
        return 1;
    }
    // The first star gives the shared pointer inside the result, the second the document. The
    // document lives as long as opened does, so opened must stay in scope while the reference is
    // used.
    QLRYprojectDocument &document = **opened;
    // A JSON object of Qt keeps its keys sorted, so the order of the insertions below does not
    // show in the output.
    QJsonObject root;
    root.insert(QStringLiteral("type"), document.fileType());
    root.insert(QStringLiteral("docVersion"), document.docVersion());
    root.insert(QStringLiteral("printTitlePage"), document.printTitlePage());
    root.insert(QStringLiteral("progressMeterProjectGoal"), double(document.progressMeterProjectGoal()));
    root.insert(QStringLiteral("headerString"), jsonOf(QString(), document.headerString()));
    // Only the size of the template image is written, not its contents; without an image the entry
    // is null.
    const QImage image = document.templateImage().toImage();
    root.insert(QStringLiteral("templateImage"),
                image.isNull() ? QJsonValue()
                               : QJsonValue(QJsonObject{{QStringLiteral("width"), image.width()},
                                                        {QStringLiteral("height"), image.height()}}));
    QJsonArray tags;
    for (const Value &tag : *document.allTags())
        tags.append(QJsonObject{{QStringLiteral("name"), tag.toDictionary()->objectForKey(QStringLiteral("name")).toString()},
                                {QStringLiteral("count"), document.countForTag(tag)}});
    root.insert(QStringLiteral("allTags"), tags);

    // Every plain view an item is in, in view order, each once.
    std::vector<std::shared_ptr<QLRYbaseModel>> itemOrder;
    // Keyed by the address of the item. The hash has no order of its own, so itemOrder keeps the
    // order of discovery, and its shared pointers keep the addresses valid.
    QHash<const Object *, QStringList> viewsOfItem;
    for (const auto &view : document.customObjectsList()) {
        // Smart views are passed over by giving them no list: what they show comes from their
        // source view, and counting them would name views that do not hold the item.
        const ListRef objects = view->isFilterSet() ? ListRef() : view->objects();
        if (!objects)
            continue;
        const QString name = view->displayName().toString();
        for (const Value &entry : *objects) {
            auto item = entry.as<QLRYbaseModel>();
            if (!item)
                continue;
            // The first lookup creates an empty list, which is how a new item is recognised. An
            // item in the plain views "Scenes" and "Act One" is pushed once and ends up with both
            // names. The first name must be added after the test, as happens here.
            QStringList &names = viewsOfItem[item.get()];
            if (names.isEmpty())
                itemOrder.push_back(item);
            // Two views with the same name are listed once.
            if (!names.contains(name))
                names.append(name);
        }
    }
    QJsonArray views;
    QJsonArray items;
    for (const auto &item : itemOrder)
        items.append(itemJson(*item, viewsOfItem.value(item.get())));
    for (const auto &view : document.customObjectsList()) {
        QJsonObject v;
        v.insert(QStringLiteral("name"), view->displayName().toString());
        v.insert(QStringLiteral("class"), view->objectClassName().toString());
        v.insert(QStringLiteral("kind"), view->isFilterSet() ? QStringLiteral("smart") : QStringLiteral("plain"));
        const ListRef objects = view->objects();
        // A view without a list of objects counts as having none.
        v.insert(QStringLiteral("itemCount"), objects ? objects->count() : 0);
        // The source, the way of matching and the conditions exist only for smart views, so a
        // reader of the output should look at "kind" first.
        if (view->isFilterSet()) {
            v.insert(QStringLiteral("source"), displayNameOf(view->sourceContainer()));
            v.insert(QStringLiteral("type"), view->smartViewType());
            QJsonArray filters;
            // An entry that is no filter is left out without a word.
            if (ListRef list = view->filters())
                for (const Value &entry : *list)
                    if (auto filter = entry.as<QLRYfilter>())
                        filters.append(QJsonObject{{QStringLiteral("property"), filter->propertyName().toString()},
                                                   {QStringLiteral("operator"), filter->op().toString()},
                                                   {QStringLiteral("criteria"), filter->criteria().toString()}});
            v.insert(QStringLiteral("filters"), filters);
            // The items its conditions select, by name, in the source's order.
            v.insert(QStringLiteral("selection"), smartViewSelectionJson(view));
        }
        views.append(v);
    }
    root.insert(QStringLiteral("views"), views);
    root.insert(QStringLiteral("items"), items);
    out << QJsonDocument(root).toJson(QJsonDocument::Indented);
    return 0;
}

// Prints one line for each chapter, its name and its words with a tab between them, and then the
// total.
int wordcount(const QString &path, QTextStream &out, QTextStream &err)
{
    auto opened = openProject(path);
    if (!opened) {
        err << path << ": " << oneLine(opened.errorString()) << "\n";
        return 1;
    }
    // Wider than the 32-bit count of a single chapter, so that the sum has room.
    quint64 total = 0;
    for (const auto &chapter : (*opened)->allChapters()) {
        const quint32 words = chapter->text()->wordCount();
        total += words;
        out << chapter->name().toString() << "\t" << words << "\n";
    }
    out << "Total\t" << total << "\n";
    return 0;
}

// Opening is the test: a project that opens is called readable, and a failure is reported with its
// reason and status 1.
int check(const QString &path, QTextStream &out, QTextStream &err)
{
    auto opened = openProject(path);
    if (!opened) {
        err << path << ": " << oneLine(opened.errorString()) << "\n";
        return 1;
    }
    QLRYprojectDocument &document = **opened;
    int items = 0;
    // Adds up the sizes of the plain views, so an item that is in two of them counts twice here,
    // while dump lists it once.
    for (const auto &view : document.customObjectsList())
        if (!view->isFilterSet())
            items += view->countOfObjects();
    out << path << ": a readable project, version " << document.docVersion() << ", "
        << counted(document.countOfCustomObjects(), "view", "views") << ", " << counted(items, "item", "items") << ", "
        << counted(document.totalWordCount(), "word", "words");
    // Single entries that could not be read are mentioned, but the status stays 0, because the
    // project as a whole did open.
    if (document.unreadEntries() > 0)
        out << ", " << counted(document.unreadEntries(), "entry", "entries") << " could not be read";
    out << "\n";
    return 0;
}

// Accepts whole numbers from 0 to 100000000, so 0 passes in spite of the name, while "-1" and
// "1e3" are refused. The upper limit keeps the number within an int. On a refusal value is left as
// it was.
bool positiveNumber(const QString &text, int &value)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0 || n > 100000000)
        return false;
    value = int(n);
    return true;
}

// Writes a made-up project. Options and the output path may come in either order, and an option
// given twice counts the last time.
int generate(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Starts with the default sizes; an option replaces only its own number.
    QLRYsyntheticProjectSize size;
    QString output;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Points at the number the option sets, or at nothing when the argument is no size option.
        // One check below then serves the three of them.
        int *target = arg == QLatin1String("--words")        ? &size.words
                      : arg == QLatin1String("--scenes")     ? &size.scenes
                      : arg == QLatin1String("--characters") ? &size.characters
                                                             : nullptr;
        if (target) {
            if (i + 1 >= args.size() || !positiveNumber(args.at(i + 1), *target)) {
                err << "quillory-cli: " << arg << " needs a whole number\n" << usage;
                return 2;
            }
            // The next argument was this option's number and must not be read again as a path.
            ++i;
        } else if (output.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            // Only the first plain argument is taken as the output path; a second one ends in the
            // error below.
            output = arg;
        } else {
            err << "quillory-cli: unexpected argument " << arg << "\n" << usage;
            return 2;
        }
    }
    if (output.isEmpty()) {
        err << usage;
        return 2;
    }
    auto document = QLRYmakeSyntheticProject(size);
    // Made-up projects stay out of the user's backups folder.
    document->setWritesBackups(false);
    // Saved as an ordinary project whatever the ending of the path is.
    if (!document->saveAs(output, QLRYprojectDocument::projectType)) {
        err << output << ": " << oneLine(document->lastError().description) << "\n";
        return 1;
    }
    out << output << ": " << counted(document->allChapters().size(), "chapter", "chapters") << ", "
        << counted(document->totalWordCount(), "word", "words") << "\n";
    return 0;
}
// The formats by their extensions: epub, odt and md are always manuscripts; rtf, docx and
// txt are the chapter export unless --manuscript asks for the book.
std::optional<ManuscriptFormat> exportFormatNamed(const QString &name)
{
    // The name has to match an extension exactly, in lower or upper case as written there; there
    // is no second list of names to keep in step.
    for (ManuscriptFormat format : ManuscriptExport::formats())
        if (name == ManuscriptExport::extensionForFormat(format))
            return format;
    return std::nullopt;
}

// Every chapter of the project in view order when no name is given, else the named ones in
// the order named (a name stands for every chapter of exactly that name). A name that no
// chapter has is reported and answers nothing.
std::optional<QList<std::shared_ptr<QLRYchapter>>> chaptersNamed(QLRYprojectDocument &document, const QStringList &names,
                                                                 const QString &path, QTextStream &err)
{
    // Taken once, so that each name is looked up in the same list.
    const QList<std::shared_ptr<QLRYchapter>> all = document.allChapters();
    if (names.isEmpty())
        return all;
    QList<std::shared_ptr<QLRYchapter>> chapters;
    for (const QString &name : names) {
        // The size before the search shows afterwards whether the name matched at all. A name
        // given twice adds its chapters twice, and the first name without a match ends the search.
        const qsizetype before = chapters.size();
        for (const auto &chapter : all)
            if (chapter->name().isString() && chapter->name().toString() == name)
                chapters.append(chapter);
        if (chapters.size() == before) {
            err << path << ": no chapter named \"" << oneLine(name) << "\"\n";
            return std::nullopt;
        }
    }
    return chapters;
}

// The chapter export's counterpart of a format, or nothing for the formats that exist only for
// manuscripts.
std::optional<ExportFormat> chapterExportFormat(ManuscriptFormat format)
{
    // Has no default branch, so a compiler that warns about unhandled enumerators points here when
    // a format is added.
    switch (format) {
    case ManuscriptFormat::Rtf: return ExportFormat::Rtf;
    case ManuscriptFormat::Word: return ExportFormat::Word;
    case ManuscriptFormat::PlainText: return ExportFormat::PlainText;
    case ManuscriptFormat::Epub:
    case ManuscriptFormat::OpenDocument:
    case ManuscriptFormat::Markdown: break;
    }
    return std::nullopt;
}

// Every chapter of the project (the chapter export: every plain chapter view, in view order;
// a manuscript: the Chapters view), or the named ones in the order named (a name stands for
// every chapter of exactly that name). The output path is used as given: unlike the export
// panel, the tool does not change its extension to suit the format.
int exportChapters(const QStringList &args, QTextStream &out, QTextStream &err)
{
    std::optional<ManuscriptFormat> format;
    QStringList names;
    QStringList paths;
    bool manuscript = false;
    ManuscriptExport::Options options;
    // An optional tells an option that was not given from one given with an empty text: the second
    // replaces the project's own title, the first leaves it.
    std::optional<QString> title;
    std::optional<QString> author;
    QString bookOption; // the first option that only a manuscript takes
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--manuscript")) {
            manuscript = true;
        } else if (arg == QLatin1String("--notes")) {
            options.annotationsAsNotes = true;
            // Only the first such option is remembered, for the message below: with --notes
            // --title X --format rtf the complaint names --notes.
            bookOption = bookOption.isEmpty() ? arg : bookOption;
        } else if (arg == QLatin1String("--no-title-page")) {
            options.titlePage = false;
            bookOption = bookOption.isEmpty() ? arg : bookOption;
        } else if (arg == QLatin1String("--format") || arg == QLatin1String("--chapter")
                   || arg == QLatin1String("--title") || arg == QLatin1String("--author")
                   || arg == QLatin1String("--language")) {
            // These options share the check that a value follows.
            if (i + 1 >= args.size()) {
                err << "quillory-cli: " << arg << " needs a value\n" << usage;
                return 2;
            }
            // Moves on to the value, which is taken as it stands, so a title may begin with two
            // dashes.
            const QString value = args.at(++i);
            if (arg == QLatin1String("--chapter")) {
                names.append(value);
            } else if (arg == QLatin1String("--format")) {
                // Sets the format and tests it in one step; an unknown name leaves it empty and
                // ends the command.
                if (!(format = exportFormatNamed(value))) {
                    err << "quillory-cli: unknown format " << value << " (epub, odt, md, rtf, docx or txt)\n" << usage;
                    return 2;
                }
            } else {
                // A language is checked here, before a file is opened, while title and author are
                // free text.
                if (arg == QLatin1String("--language") && !qlry::ManuscriptLayout::isLanguageTag(value)) {
                    err << "quillory-cli: --language needs a language tag such as en or en-GB\n" << usage;
                    return 2;
                }
                if (arg == QLatin1String("--title"))
                    title = value;
                else if (arg == QLatin1String("--author"))
                    author = value;
                else
                    options.language = value;
                bookOption = bookOption.isEmpty() ? arg : bookOption;
            }
        } else if (arg.startsWith(QLatin1String("--")) || paths.size() == 2) {
            // Reached by an unknown option and by a third path.
            err << "quillory-cli: unexpected argument " << arg << "\n" << usage;
            return 2;
        } else {
            // The first path is the project to read, the second the file to write.
            paths.append(arg);
        }
    }
    if (!format || paths.size() != 2) {
        err << usage;
        return 2;
    }
    // From here on an empty chapterFormat means that a manuscript is written. Format rtf alone
    // gives the chapter export, rtf with --manuscript gives nothing here and so the book, and epub
    // gives the book either way.
    const std::optional<ExportFormat> chapterFormat = manuscript ? std::nullopt : chapterExportFormat(*format);
    // Can only be decided after the whole line has been read, because --manuscript may come after
    // the option that needs it. The option is refused, since the chapter export would have no use
    // for it.
    if (chapterFormat && !bookOption.isEmpty()) {
        err << "quillory-cli: " << bookOption << " needs a manuscript (epub, odt, md or --manuscript)\n" << usage;
        return 2;
    }
    const QString &path = paths.at(0);
    const QString &output = paths.at(1);
    auto opened = openProject(path);
    if (!opened) {
        err << path << ": " << oneLine(opened.errorString()) << "\n";
        return 1;
    }
    QLRYprojectDocument &document = **opened;
    // A manuscript without names is the Chapters view in its order.
    const std::optional<QList<std::shared_ptr<QLRYchapter>>> chapters
            = names.isEmpty() && !chapterFormat ? QLRYmanuscriptSource(document).chapters
                                                : chaptersNamed(document, names, path, err);
    // Only a name without a match leaves this empty, and chaptersNamed() has already reported it.
    if (!chapters)
        return 1;
    Result<void> written = Result<void>::success();
    if (chapterFormat) {
        written = ChapterExport::writeChapters(*chapters, *chapterFormat, output);
    } else {
        // The source carries the project's own title and author along with the chosen chapters;
        // the options then replace only what was given.
        ManuscriptExport::Source source = QLRYmanuscriptSource(document, *chapters);
        if (title)
            source.title = *title;
        if (author)
            source.author = *author;
        written = ManuscriptExport::writeManuscript(source, *format, output, options);
    }
    if (!written) {
        err << oneLine(written.errorString()) << "\n"; // the reason names the file
        return 1;
    }
    out << output << ": " << counted(chapters->size(), "chapter", "chapters") << ", "
        << counted(ChapterExport::selectedWordCount(*chapters), "word", "words") << "\n";
    return 0;
}

// The words of the chapters (all, or the named ones) with how often each occurs, most frequent
// first: "word<TAB>count" a line.
int frequency(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList names;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--chapter")) {
            if (i + 1 >= args.size()) {
                err << "quillory-cli: " << arg << " needs a value\n" << usage;
                return 2;
            }
            // Names are collected in the order given, and that order decides the order of the
            // chapters.
            names.append(args.at(++i));
        } else if (arg.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            err << "quillory-cli: unexpected argument " << arg << "\n" << usage;
            return 2;
        } else {
            path = arg;
        }
    }
    if (path.isEmpty()) {
        err << usage;
        return 2;
    }
    auto opened = openProject(path);
    if (!opened) {
        err << path << ": " << oneLine(opened.errorString()) << "\n";
        return 1;
    }
    const std::optional<QList<std::shared_ptr<QLRYchapter>>> chapters = chaptersNamed(**opened, names, path, err);
    if (!chapters)
        return 1;
    // The string views handed on below do not own their characters. The texts are therefore
    // gathered in a list that outlives the counting.
    QStringList texts;
    for (const auto &chapter : *chapters)
        texts.append(chapter->text()->string());
    QLRYwordFrequency counts;
    counts.addTexts(QList<QStringView>(texts.begin(), texts.end()));
    for (const QLRYwordFrequency::Entry &entry : counts.entries())
        out << entry.word << "\t" << entry.frequency << "\n";
    return 0;
}

// The writing history the application keeps for the file (which need not exist any more).
int history(const QString &path, QTextStream &out, QTextStream &err)
{
    // The path serves only to look up the history; the project itself is not opened.
    Result<QVector<QLRYwritingDay>> days = QLRYwritingHistory().daysForProject(path);
    if (!days) {
        err << path << ": " << oneLine(days.errorString()) << "\n";
        return 1;
    }
    // One line for each day, with tabs between the fields. A project without history prints
    // nothing and still gives status 0.
    for (const QLRYwritingDay &day : *days)
        out << day.date.toString(Qt::ISODate) << "\t" << day.netWords << "\t" << day.grossWords << "\t"
            << day.sessions << "\t" << (day.goalMet ? "yes" : "no") << "\n";
    return 0;
}

// The chapters (all in the Chapters view's order, or the named ones) printed into a PDF file:
// each chapter from a new page, with the header the print settings ask for. Chapters without
// text add no page.
int printChapters(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList names;
    QString path;
    QString output;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Both options take a value, and the conditional below chooses where it goes: into output
        // for --pdf, or into a new entry at the end of names for --chapter. Only the chosen side
        // is evaluated, so --pdf adds no empty name.
        if (arg == QLatin1String("--chapter") || arg == QLatin1String("--pdf")) {
            if (i + 1 >= args.size()) {
                err << "quillory-cli: " << arg << " needs a value\n" << usage;
                return 2;
            }
            (arg == QLatin1String("--pdf") ? output : names.emplace_back()) = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            err << "quillory-cli: unexpected argument " << arg << "\n" << usage;
            return 2;
        } else {
            path = arg;
        }
    }
    if (path.isEmpty() || output.isEmpty()) {
        err << usage;
        return 2;
    }
    // Laying out text needs the fonts that only a GUI application has. The command line itself is
    // right in this case, so the status is 1 and not 2.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err << "quillory-cli: printing needs a GUI application\n";
        return 1;
    }
    auto opened = openProject(path);
    if (!opened) {
        err << path << ": " << oneLine(opened.errorString()) << "\n";
        return 1;
    }
    QLRYprojectDocument &document = **opened;
    // Without names only the Chapters view is printed, as for a manuscript, whereas frequency
    // takes every chapter of the project.
    const std::optional<QList<std::shared_ptr<QLRYchapter>>> chapters
            = names.isEmpty() ? QLRYmanuscriptSource(document).chapters : chaptersNamed(document, names, path, err);
    if (!chapters)
        return 1;
    QLRYchapterPrintLayout layout(document.displayName());
    // Chapters with no text are passed over here, before the layout sees them.
    for (const auto &chapter : *chapters)
        if (chapter->text() && chapter->text()->length() > 0)
            layout.addText(*chapter->text());
    const Result<int> written = layout.writePdf(output);
    if (!written) {
        err << oneLine(written.errorString()) << "\n"; // the reason names the file
        return 1;
    }
    out << output << ": " << counted(*written, "page", "pages") << ", "
        << counted(chapters->size(), "chapter", "chapters") << "\n";
    return 0;
}
} // namespace

// Expects the arguments without the name of the program. Both streams belong to the caller, and
// the return value is meant as the exit status.
int QLRYrunCli(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty()) {
        err << usage;
        return 2;
    }
    const QString command = args.first();
    // Help and version are recognised only when they stand alone; with further arguments they fall
    // through to the usage text.
    if (args.size() == 1 && (command == QLatin1String("--help") || command == QLatin1String("-h")
                             || command == QLatin1String("help"))) {
        out << usage << help;
        return 0;
    }
    if (args.size() == 1 && command == QLatin1String("--version")) {
        out << "quillory-cli " << QUILLORY_VERSION << "\n";
        return 0;
    }
    // Commands of fixed shape are matched together with their number of arguments, so a missing or
    // extra one is not reported by itself but ends at the usage text below.
    if (command == QLatin1String("dump") && args.size() == 3 && args.at(1) == QLatin1String("--json"))
        return dump(args.at(2), out, err);
    if (command == QLatin1String("wordcount") && args.size() == 2)
        return wordcount(args.at(1), out, err);
    if (command == QLatin1String("check") && args.size() == 2)
        return check(args.at(1), out, err);
    // Commands with options get everything after their own name and judge it themselves, which
    // lets them say what is wrong.
    if (command == QLatin1String("generate"))
        return generate(args.mid(1), out, err);
    if (command == QLatin1String("export"))
        return exportChapters(args.mid(1), out, err);
    if (command == QLatin1String("print"))
        return printChapters(args.mid(1), out, err);
    if (command == QLatin1String("frequency"))
        return frequency(args.mid(1), out, err);
    if (command == QLatin1String("history") && args.size() == 2)
        return history(args.at(1), out, err);
    // Reached by an unknown command and by a known one of the wrong shape.
    err << usage;
    return 2;
}
