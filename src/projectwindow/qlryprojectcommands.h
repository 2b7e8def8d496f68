#pragma once

#include <QString>

// The commands of the project window, its toolbar and the item lists' context menus, by the
// names validateCommand and performCommand test. The standard edit commands (cut, copy, paste)
// are those of controls/commandnames.h.
namespace QLRYprojectCommands {

inline const QString insertItem = QStringLiteral("insertItem");
inline const QString deleteItem = QStringLiteral("deleteItem");
inline const QString editItems = QStringLiteral("editItems");
inline const QString addTag = QStringLiteral("addTag");
inline const QString removeTag = QStringLiteral("removeTag");
// Argument: the tag or status name (the menu item's title).
inline const QString addTagNamed = QStringLiteral("addTagNamed");
inline const QString setStatusNamed = QStringLiteral("setStatusNamed");
inline const QString search = QStringLiteral("search");
inline const QString fade = QStringLiteral("fade");
inline const QString addView = QStringLiteral("addView");
inline const QString addSmartView = QStringLiteral("addSmartView");
inline const QString editView = QStringLiteral("editView");
inline const QString editSmartView = QStringLiteral("editSmartView");
inline const QString removeView = QStringLiteral("removeView");
inline const QString doNothingAction = QStringLiteral("doNothingAction");

// Carried out by the chapter list (export and statistics).
inline const QString wordCount = QStringLiteral("wordCount");
inline const QString wordFrequency = QStringLiteral("wordFrequency");
inline const QString exportChapters = QStringLiteral("exportChapters");
inline const QString editChapters = QStringLiteral("editChapters");
// The chapter shown in the list's preview, in full screen (the chapter editor's command too).
inline const QString fullScreen = QStringLiteral("fullScreen");

// Carried out only by the list of the kind they belong to.
inline const QString openSceneNamed = QStringLiteral("openSceneNamed");
inline const QString addToSceneNamed = QStringLiteral("addToSceneNamed");
inline const QString openAllScenesForItem = QStringLiteral("openAllScenesForItem");
inline const QString openChapterForScene = QStringLiteral("openChapterForScene");
inline const QString openAllActorsForScene = QStringLiteral("openAllActorsForScene");
inline const QString openLocationForScene = QStringLiteral("openLocationForScene");
inline const QString setChapterNamed = QStringLiteral("setChapterNamed");
inline const QString openActorNamed = QStringLiteral("openActorNamed");
inline const QString addActorNamed = QStringLiteral("addActorNamed");
inline const QString setLocationNamed = QStringLiteral("setLocationNamed");
inline const QString setTextStatus = QStringLiteral("setTextStatus");

// Text tools of the text utilities.
inline const QString convertToSmartQuotes = QStringLiteral("convertToSmartQuotes");
inline const QString convertToStraightQuotes = QStringLiteral("convertToStraightQuotes");
inline const QString findCliches = QStringLiteral("findCliches");
inline const QString pasteAndCountInSessionProgress = QStringLiteral("pasteAndCountInSessionProgress");

} // namespace QLRYprojectCommands
