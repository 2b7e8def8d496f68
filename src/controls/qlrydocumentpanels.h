#pragma once

#include "document/saveoperation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace qlry {
class Document;
}

// The panels of the document commands that any document window needs: the question before an
// edited document closes and the save panel. Tests answer them without showing anything.
class QLRYdocumentPanels
{
public:
    enum class CloseAnswer { Save, DontSave, Cancel };

    // Before a document closes: its windows commit what they hold; then, if it is edited, "Do
    // you want to save the changes …?" with Save, Don't Save and Cancel. Answers whether the
    // document may close: it was not edited, it was saved, or its changes were given up.
    static bool confirmClose(QWidget *window, qlry::Document &document);
    // Asks for a file (filter *.quilloryproj) and saves the document there with the operation.
    // Answers whether it saved; cancelling answers false.
    static bool runSavePanel(QWidget *window, qlry::Document &document, qlry::SaveOperation operation);
    // Before a revert: "Do you want to revert to the most recently saved version …?" with
    // Revert and Cancel.
    static bool confirmRevert(QWidget *window, const qlry::Document &document);
    // A project is open elsewhere (the reason names where): "Open Read-Only" or "Cancel".
    // Answers whether to open it read-only.
    static bool confirmOpenReadOnly(QWidget *window, const QString &reason);
    // The error code of an opening the writer declined after that question.
    static constexpr int OpeningDeclined = 100;
    // Asks for project files to open (filter *.quilloryproj); empty when cancelled.
    static QStringList runOpenPanel(QWidget *window);
    // The file name a save panel proposes: the display name with the project extension.
    static QString proposedFileName(const qlry::Document &document);

    // Answers instead of showing the panels (tests). A save panel answer of an empty string
    // cancels.
    static void setCloseAnswerForTesting(std::optional<CloseAnswer> answer);
    static void setSavePanelAnswerForTesting(std::optional<QString> path);
    static void setRevertAnswerForTesting(std::optional<bool> revert);
    static void setOpenPanelAnswerForTesting(std::optional<QStringList> paths);
    // Answers the read-only question (true: open read-only); the reasons asked about are kept.
    static void setOpenReadOnlyAnswerForTesting(std::optional<bool> answer);
    static QStringList openReadOnlyQuestions();
};
