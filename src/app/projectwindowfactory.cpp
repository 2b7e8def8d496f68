/*
 * Provides the factories with which documents and lists open their windows without knowing the
 * window classes. The callables hold no state: the project factory makes a new controller on each
 * call, while the other two pass the choice on to the static functions of the editor classes,
 * whose answer may be null.
 */
#include "projectwindowfactory.h"

#include "editor/qlryeditchapterwc.h"
#include "projectwindow/qlryedititemwc.h"
#include "projectwindow/qlryprojectwc.h"

QLRYprojectWindowFactory QLRYmakeProjectWindowFactory()
{
    return [](QLRYprojectDocument &document) -> std::shared_ptr<qlry::DocumentWindowController> {
        return std::make_shared<QLRYprojectWC>(document);
    };
}

QLRYgenericViewController::ItemEditorFactory QLRYmakeItemEditorFactory()
{
    return [](QLRYprojectDocument &document,
              const qlry::ObjectRef &item) -> std::shared_ptr<qlry::DocumentWindowController> {
        return QLRYeditItemWC::editorForItem(document, item);
    };
}

QLRYgenericViewController::ItemEditorFactory QLRYmakeChapterEditorFactory()
{
    return [](QLRYprojectDocument &document,
              const qlry::ObjectRef &chapter) -> std::shared_ptr<qlry::DocumentWindowController> {
        return QLRYeditChapterWC::editorForChapter(document, chapter);
    };
}
