#pragma once

#include "platform/list.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QLRYcustomObjectContainer;

// Project files for the importer tests, made with the model's classes and the keyed archiver
// the way the application writes them (document keys in order, views, items). The sample
// project's contents are the expectations of the tests; keep them in step.
namespace ImporterFixtures {

std::shared_ptr<QLRYcustomObjectContainer> makeView(const QString &displayName, const QString &className);

// The document keys around the given "customObjects" value.
QByteArray archiveWithCustomObjects(const qlry::Value &customObjects);

// The seven built-in views, all empty.
QByteArray newProject();

// Chapters "Opening" ("Once upon a time") and "Storm" (two lines of text, notes "A dark
// chapter", tag climax); scenes "The Ball" (tags red and blue, notes "Everyone dances", in
// Opening at Ravenholt with Anna Karsk and Boris Vell) and one without a name or tags;
// characters "Anna Karsk" (no notes) and "Boris Vell" (notes "Has a secret"); a second
// characters view "Minor characters" with "Mila Quorn" and Boris Vell again; location
// "Ravenholt" (notes "A harbour town"); research "Tides"; no tasks; submission "Agency letter"
// (tag sent); and the smart view "Red scenes" over Scenes.
QByteArray sampleProject();

// Only a smart view, whose source (a scenes view with "The Ball") is not among the views.
QByteArray smartViewOnlyProject();

// The legacy layout: "customObjects" is a dictionary of views by name ("Scenes" with "The
// Ball", "Characters" with "Anna Karsk", and a smart view "Red scenes").
QByteArray legacyDictionaryProject();

// One scene whose name needs escaping in JSON: quotes, a backslash, a tab, a control
// character and a character outside the BMP.
QByteArray escapesProject();
QString escapesSceneName();

// A made-up project of about the given size, for the benchmark when quillory-cli is not built.
QByteArray largeProject(int words, int scenes, int characters);

bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace ImporterFixtures
