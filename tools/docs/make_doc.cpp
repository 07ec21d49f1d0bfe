// Turns an HTML page (UTF-8) into an A4 PDF or an RTF file, for the documents shipped under
// resources/doc/. Usage: make_doc in.html out.pdf|out.rtf
#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

#include "platform/FontSetup.h"
#include "platform/RichTextFile.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fonts::install();
    // Exit status is 2 for a wrong argument count and 1 for an unreadable input or a failed RTF
    // save.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_doc in.html out.pdf|out.rtf\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 11));
    doc.setHtml(QString::fromUtf8(in.readAll()));
    const QString out = QString::fromLocal8Bit(argv[2]);
    // The extension is matched without regard to case, so "OUT.RTF" also gives RTF. Any other
    // name, whatever its extension, becomes a PDF. SaveRtf is given the raw argument rather than
    // the converted string.
    if (out.endsWith(".rtf", Qt::CaseInsensitive)) return rich_text_file::SaveRtf(argv[2], doc) ? 0 : 1;
    QPdfWriter pdf(out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Margins are 18 mm on each of the four sides of the A4 page.
    pdf.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
    pdf.setCreator(QStringLiteral("OrvaneTerav"));
    // The PDF path always returns 0 once the input has been read.
    doc.print(&pdf);
    return 0;
}
