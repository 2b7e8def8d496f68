#pragma once

#include "print/qlryprintable.h"

#include <QPrinter>
#include <QTextCharFormat>
#include <QTextEdit>

struct QLRYpageGeometry;

// A text view that prints with a one-line border header: the author name, the title and the
// page number (by "printName", "printTitle" and "printPageNums"), joined by "/", right-aligned
// to the right margin at the top of each page.
//
// It prints on print settings of its own, made with margins of 72 points all round and no
// centring: making one leaves the application's and the documents' settings as they are, so no
// later print job changes because a print text view exists.
class QLRYprintTextView : public QTextEdit, public QLRYprintable
{
    Q_OBJECT
public:
    explicit QLRYprintTextView(QWidget *parent = nullptr);

    QTextCharFormat borderTextAttributes() const { return m_borderTextAttributes; }
    void setBorderTextAttributes(const QTextCharFormat &attributes) { m_borderTextAttributes = attributes; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // The page drawn last.
    int pageNumber() const { return m_pageNumber; }

    // The header of a page being printed (its number is the print operation's current page):
    // the header font becomes Helvetica at 10 points, the border attributes hold that alone.
    void drawPageBorderWithSize(QPainter &painter, const QLRYpageGeometry &page, int pageNumber);

    QString printJobTitle() const override { return m_title; }
    QPrinter *printInfo() override { return &m_printInfo; }
    bool hasSelection() const override { return textCursor().hasSelection(); }
    void printPages(QPrinter &printer, QPainter &painter) override;

private:
    QPrinter m_printInfo{QPrinter::HighResolution};
    QTextCharFormat m_borderTextAttributes;
    int m_pageNumber = 0;
    QString m_title;
};
