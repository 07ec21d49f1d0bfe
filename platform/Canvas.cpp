/*
 * RecordingCanvas stores each drawing call as a Call stamped with the font, pen and brush in force
 * when it was made, and measures text with fixed metrics instead of a real font. Resize empties
 * the record, so the calls a test reads are those made since the last resize. Texts and TextAt
 * then search that record.
 */
#include "platform/Canvas.h"

#include "platform/Text.h"

namespace {

// Width of a UTF-8 text in half-character units.
int halfUnits(const std::string& s) {
    int units = 0;
    // An ASCII character counts 1 half unit and any character whose lead byte is 0x80 or above
    // counts 2, so "ab中" is 1 + 1 + 2 = 4.
    for (const std::string& ch : text::characters(s)) units += static_cast<unsigned char>(ch[0]) < 0x80 ? 1 : 2;
    return units;
}

}  // namespace

void RecordingCanvas::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    // Dropping the old calls makes the record match a fresh white picture. The resizes count lets
    // a test see that drawing started over.
    calls.clear();
    ++resizes;
}

int RecordingCanvas::TextWidth(const std::string& s) {
    // At 9 pt (12 px) and stretch 100, "ab中" gives 4 * 12 * 100 / 200 = 24, so the ideograph is 12
    // px and each ASCII letter 6 px. The integer division truncates.
    return halfUnits(s) * PointsToPixels(font_.size) * font_.stretch / 200;
}

int RecordingCanvas::TextHeight(const std::string&) { return PointsToPixels(font_.size); }

RecordingCanvas::Call RecordingCanvas::make(Op op) const {
    // Each call gets its own copy of the state, so a later SetFont, SetPen or SetBrush leaves
    // calls already recorded unchanged.
    Call c;
    c.op = op;
    c.font = font_;
    c.pen = pen_;
    c.brush = brush_;
    return c;
}

void RecordingCanvas::TextOut(int x, int y, const std::string& s) {
    Call c = make(Op::Text);
    c.x1 = x;
    c.y1 = y;
    c.text = s;
    calls.push_back(std::move(c));
}

void RecordingCanvas::TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) {
    Call c = make(Op::TextOpaque);
    c.x1 = x;
    c.y1 = y;
    c.text = s;
    c.ground = ground;
    calls.push_back(std::move(c));
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Call c = make(Op::Rectangle);
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    calls.push_back(std::move(c));
}

void RecordingCanvas::FillRect(int x1, int y1, int x2, int y2, uint32_t color) {
    Call c = make(Op::FillRect);
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    c.ground = color;
    calls.push_back(std::move(c));
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2) {
    Call c = make(Op::Line);
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    calls.push_back(std::move(c));
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Call c = make(Op::Ellipse);
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    calls.push_back(std::move(c));
}

void RecordingCanvas::Polygon(const std::vector<CanvasPoint>& points) {
    Call c = make(Op::Polygon);
    c.points = points;
    calls.push_back(std::move(c));
}

std::vector<const RecordingCanvas::Call*> RecordingCanvas::Texts(const std::string& s) const {
    std::vector<const Call*> out;
    for (const Call& c : calls)
        if ((c.op == Op::Text || c.op == Op::TextOpaque) && c.text == s) out.push_back(&c);
    return out;
}

const RecordingCanvas::Call* RecordingCanvas::TextAt(int x, int y) const {
    // Matches only the exact top-left point given to TextOut or TextOutOpaque, and returns the
    // earliest such call in drawing order.
    for (const Call& c : calls)
        if ((c.op == Op::Text || c.op == Op::TextOpaque) && c.x1 == x && c.y1 == y) return &c;
    return nullptr;
}
