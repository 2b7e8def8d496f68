/*
 * Keeps one printer per document by storing it in a named child object that is looked up again for
 * each job; as a QObject child it is destroyed with its owner.
 */
#include "print/qlrydocumentprintinfo.h"

#include "model/print/qlryprintpagesetup.h"

#include <QCoreApplication>

namespace {
const char infoName[] = "QLRYdocumentPrintInfo";
}

QLRYdocumentPrintInfo::QLRYdocumentPrintInfo(QObject *document) : QObject(document)
{
    setObjectName(QLatin1String(infoName));
    QPageLayout layout = m_printer.pageLayout();
    QLRYprintPageSetup::applySharedPageSetup(layout);
    m_printer.setPageLayout(layout);
}

QPrinter &QLRYdocumentPrintInfo::printerForDocument(QObject *document)
{
    QObject *owner = document ? document : QCoreApplication::instance();
    // Direct children only: the settings of an object nested deeper belong to that object, not to
    // this owner.
    auto *info = owner->findChild<QLRYdocumentPrintInfo *>(QLatin1String(infoName), Qt::FindDirectChildrenOnly);
    if (!info)
        info = new QLRYdocumentPrintInfo(owner);
    return info->printer();
}
