#include "platform/HtmlParts.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <string>
#include <vector>

#include "platform/QtText.h"

namespace html_parts {

bool BuildPage(QTextDocument* doc, std::string_view html, const html_bounds::Shape& shape, const Build& how) {
    std::vector<size_t> ends;
    size_t from = 0;
    for (size_t b : shape.breaks)
        if (b > from && b < html.size() && how.longEnough(html.substr(from, b - from))) ends.push_back(from = b);
    ends.push_back(html.size());
    const std::string head(html.substr(0, shape.head));
    // A part but the last is parsed followed by a paragraph, as it is in the page: Qt ends the text
    // before one otherwise than the page's end.
    static const std::string Follower = "<p>X";
    from = 0;
    for (size_t end : ends) {
        const std::string_view part = html.substr(from, end - from);
        const std::string follower = end == html.size() ? "" : Follower;
        if (from == 0) {
            doc->setHtml(qs(std::string(part) + follower));
        } else {
            const std::unique_ptr<QTextDocument> d = how.partDocument();
            d->setHtml(qs(head + std::string(part) + follower));
            // The follower's paragraph becomes this part's first, with its formats.
            QTextCursor c(doc);
            c.movePosition(QTextCursor::End);
            c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            c.setBlockFormat(d->begin().blockFormat());
            c.setBlockCharFormat(d->begin().charFormat());
            c.insertFragment(QTextDocumentFragment(d.get()));
        }
        if (!how.built(part)) return false;
        from = end;
    }
    return true;
}

}  // namespace html_parts
