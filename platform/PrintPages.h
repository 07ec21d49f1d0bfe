// A text document on a printer's pages, as every print of text is made (the print window's reading and
// the document viewer's page): a copy in the print faces (platform/PrintFonts.h), so a PDF's text gives
// back the characters printed; laid out at the screen's resolution on the printable area and scaled to
// the printer, so preview and paper break lines and pages alike; each line drawn on the one page its
// middle lies on, as a PDF keeps clipped text in its text layer and a line across a page break would
// come out of it twice. The copy never reads a file: a picture the document does not hold prints as
// the sign of a missing one.
#pragma once

#include <QSizeF>

#include <memory>

class QObject;
class QPrinter;
class QTextDocument;

namespace print_pages {

// Layout units per inch: the screen's logical resolution, on which the texts' sizes are based.
constexpr double LayoutDpi = 96.0;

class Pages {
public:
    // The document laid out for the printer's page layout and resolution, with top (in layout units, a
    // 96th of an inch) left free at the top of every page.
    Pages(const QTextDocument& doc, const QPrinter& printer, double top = 0);
    ~Pages();
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    int Count() const;
    // Paints pages from..to (1-based, clamped to the pages there are); false when the printer cannot be
    // opened or a page not begun.
    bool Paint(QPrinter* printer, int from, int to) const;

private:
    std::unique_ptr<QObject> owner_;  // of the copy: it answers what the copy asks for
    QTextDocument* doc_ = nullptr;
    double scale_ = 1;  // printer pixels a layout unit
    QSizeF page_;       // a page's text, in layout units
    double top_ = 0;
};

}  // namespace print_pages
