// A page built a part at a time, so the building can stop between parts: Qt parses a page in one
// call that cannot be left. The parts are where html_bounds found the page may be parted (a paragraph
// at the top after another): each is parsed after the page's head and followed by a paragraph, as it
// stands in the page, and put after the ones before it, so the document is the one setHtml builds.
#pragma once

#include <QTextDocument>

#include <functional>
#include <memory>
#include <string_view>

#include "platform/HtmlBounds.h"

namespace html_parts {

struct Build {
    // Whether a part may end where it would take the page from its last end up to here.
    std::function<bool(std::string_view part)> longEnough;
    // A document set up as the one built, for a part to be parsed in.
    std::function<std::unique_ptr<QTextDocument>()> partDocument;
    // After each part is built; false stops the building.
    std::function<bool(std::string_view part)> built;
};

// Builds the page (UTF-8, of the shape html_bounds measured) into doc; false when told to stop, doc
// then holding the parts built.
bool BuildPage(QTextDocument* doc, std::string_view html, const html_bounds::Shape& shape, const Build& how);

}  // namespace html_parts
