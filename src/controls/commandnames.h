#pragma once

#include <QString>

// The commands of the application's menus, toolbars and context menus, by the names targets
// test in validateCommand and performCommand. Commands that carry a value say which.
namespace qlry::Commands {

// File
inline const QString NewDocument = QStringLiteral("newDocument");
// Argument: the template name.
inline const QString NewDocumentFromTemplate = QStringLiteral("newDocumentFromTemplateAction");
inline const QString OpenDocument = QStringLiteral("openDocument");
// Argument: the file path.
inline const QString OpenRecentDocument = QStringLiteral("openRecentDocument");
inline const QString ClearRecentDocuments = QStringLiteral("clearRecentDocuments");
inline const QString PerformClose = QStringLiteral("performClose");
inline const QString SaveDocument = QStringLiteral("saveDocument");
inline const QString SaveDocumentAs = QStringLiteral("saveDocumentAs");
inline const QString SaveAsTemplate = QStringLiteral("saveAsTemplate");
inline const QString RevertDocumentToSaved = QStringLiteral("revertDocumentToSaved");
inline const QString ManageTemplates = QStringLiteral("manageTemplates");
// Export Manuscript…: the book of the project in front.
inline const QString ExportManuscript = QStringLiteral("exportManuscript");
// Print… and Print Preview…: what the window in front offers as its print view.
inline const QString PrintDocument = QStringLiteral("printDocument");
inline const QString PrintPreview = QStringLiteral("printPreview");
inline const QString Terminate = QStringLiteral("terminate");

// Edit
inline const QString Undo = QStringLiteral("undo");
inline const QString Redo = QStringLiteral("redo");
inline const QString Cut = QStringLiteral("cut");
inline const QString Copy = QStringLiteral("copy");
inline const QString Paste = QStringLiteral("paste");
inline const QString Delete = QStringLiteral("delete");
inline const QString SelectAll = QStringLiteral("selectAll");
// Argument: the status name, or the localised "None" (the menu item's title).
inline const QString SetTextStatus = QStringLiteral("setTextStatus");

// Text, carried out by the text utilities of the focused chapter text view.
inline const QString ConvertToSmartQuotes = QStringLiteral("convertToSmartQuotes");
inline const QString ConvertToStraightQuotes = QStringLiteral("convertToStraightQuotes");
inline const QString FindCliches = QStringLiteral("findCliches");
inline const QString PasteAndCountInSessionProgress = QStringLiteral("pasteAndCountInSessionProgress");
inline const QString ConvertToUppercase = QStringLiteral("convertToUppercase");
inline const QString ConvertToLowercase = QStringLiteral("convertToLowercase");
inline const QString ConvertToTitlecase = QStringLiteral("convertToTitlecase");

// Application
inline const QString OpenTutorial = QStringLiteral("openTutorial");
inline const QString OpenFAQ = QStringLiteral("openFAQ");
inline const QString OpenQuickstart = QStringLiteral("openQuickstart");
inline const QString ShowAboutWindow = QStringLiteral("showAboutWindow");
inline const QString ShowPrefs = QStringLiteral("showPrefs");
inline const QString ShowProgressMeterPanel = QStringLiteral("showProgressMeterPanel");
inline const QString ShowWritingHistory = QStringLiteral("showWritingHistory");

} // namespace qlry::Commands
