#pragma once

#include <QString>

class QPainter;
class QPrinter;

// Something the print operation prints: a chapter's text, an item table, a print text view.
class QLRYprintable
{
public:
    virtual ~QLRYprintable() = default;

    // The job's name in the print queue, and the title its headers show.
    virtual QString printJobTitle() const = 0;
    // The print settings it brings along, used as they are; nothing (the default) prints on
    // the document's settings, which start from the shared page setup.
    virtual QPrinter *printInfo() { return nullptr; }
    // Whether a part of it is selected: the print dialog then offers to print that alone.
    virtual bool hasSelection() const { return false; }
    // Draws the pages onto the printer, which paints on the whole paper (QLRYpageGeometry),
    // with the painter active on it: the printer's page range, or the selection alone when
    // its print range asks for it.
    virtual void printPages(QPrinter &printer, QPainter &painter) = 0;
};
