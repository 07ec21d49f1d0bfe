// A first look at the HTML a text browser is given, before Qt parses it: a scan of the tags that
// builds the tree of elements as Qt's HTML parser builds it (quotes only where a word starts with one,
// <p> and <li> closed only where the parser closes them, cells and rows moved up to their row and
// table), without the text, and follows the cursor that builds the document from that tree (a table
// ended between the cells of another leaves what follows in its last cell). The parser takes time in
// the square of the nesting, and every table level lays its cells out about twice, so a page of a few
// hundred bytes can ask for hours: what the scan finds too deep or too much is refused unparsed. It is
// a filter, not the judge: it may count fewer tables than Qt's document nests (a stray cell in a
// caption, a head in a cell), and the work of the layout is decided on the document Qt built
// (platform/DocumentWork.h). No Qt here.
#pragma once

#include <string_view>

namespace html_bounds {

// Deeper nesting than any real document has.
constexpr int MaxDepth = 500;
// Work a document may ask for, in elements: each element, and each 16 bytes of text in a table, counts
// 2^d where the document holds it d tables deep, a picture 40 times that; each step the parser takes up the open elements (to find
// an element's parent or what a closing tag ends) a 500th. At the limit a plain document shows in a
// few seconds and a few hundred MB.
constexpr double MaxWork = 300000;

// What the scan found; once a bound is passed the scan stops, so the figures are then only "over".
struct Shape {
    int depth = 0;       // the most elements open at once
    int tableDepth = 0;  // the most tables the document nests, never fewer than it does
    double work = 0;     // as MaxWork counts it
    // Qt's import goes over a picture's paragraph so far at each picture: summed over the pictures,
    // the pieces (pictures, line breaks and runs of text between tags) and characters before it in
    // its paragraph. Thousands of pictures in one paragraph take it seconds, as many in as many
    // paragraphs nothing.
    double picturePieces = 0;
    double pictureCharacters = 0;
};

// The shape of a page given as UTF-8.
Shape Measure(std::string_view html);

// False when the page nests deeper than MaxDepth or asks for more work than MaxWork.
bool HtmlWithinBounds(std::string_view html);
bool HtmlWithinBounds(const Shape& shape);

}  // namespace html_bounds
