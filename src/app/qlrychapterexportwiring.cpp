/*
 * Hands the chapter view controller a callback that forwards the parent widget, project name and
 * chapters unchanged to the export run.
 */
#include "qlrychapterexportwiring.h"

#include "print/qlrychapterexport.h"
#include "projectwindow/qlrychapterviewcontroller.h"

void QLRYinstallChapterExport()
{
    QLRYchapterViewController::setExportHandler(
            [](QWidget *parent, const QString &projectName, const QList<std::shared_ptr<QLRYchapter>> &chapters) {
                QLRYchapterExport::runExport(parent, projectName, chapters);
            });
}
