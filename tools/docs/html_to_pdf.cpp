// Renders an HTML page (UTF-8) to an A4 PDF, for the documents shipped under resources/doc/.
// Usage: html_to_pdf in.html out.pdf
#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

#include "platform/FontSetup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fonts::install();
    // Exit status is 2 for a wrong argument count and 1 for an unreadable input; once the input
    // opens, the program returns 0 whatever printing produced.
    if (argc != 3) {
        std::fprintf(stderr, "usage: html_to_pdf in.html out.pdf\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    // This font applies to any text whose HTML names no font, and it is set before the HTML is
    // imported.
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 11));
    doc.setHtml(QString::fromUtf8(in.readAll()));
    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    // The PDF title is taken from the page's title element, and is empty when the page has none.
    pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
    pdf.setCreator(QStringLiteral("OrvaneTerav"));
    // Printing paginates the document across as many A4 pages as its text needs.
    doc.print(&pdf);
    return 0;
}
