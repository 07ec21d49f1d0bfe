// A picture canvas that keeps every text it draws with the boxes its strokes cover as drawn: the pixels
// it turned at least half way from what lay under them to its colour (light text on a dark box as well
// as dark text on white), and those it turned a quarter of the way (thin strokes, which smoothing draws
// faint, count there). Tests of a chart's legibility look for texts whose strokes touch, and compare the
// strokes' extent with the same texts' at a reference size.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/QtImageCanvas.h"

class TextInkCanvas : public QtImageCanvas {
public:
    struct Text {
        std::string text;
        CanvasFont font;
        QPoint at;  // top-left of its cell
        QRect ink;     // in picture pixels; empty for blanks
        QRect extent;  // the pixels turned a quarter of the way
        bool hidden = false;  // a box was filled over it
    };

    void TextOut(int x, int y, const std::string& s) override {
        const QRect around = reach(x, y, s);
        const QImage before = image().copy(around);
        QtImageCanvas::TextOut(x, y, s);
        keep(x, y, s, around, [&](int px, int py) { return before.pixel(px - around.x(), py - around.y()) & 0xFFFFFF; });
    }
    void TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) override {
        const QRect around = reach(x, y, s);
        const QImage before = image().copy(around);
        const QRect cell(x, y, TextWidth(s), PointsToPixels(Font().size));
        QtImageCanvas::TextOutOpaque(x, y, s, ground);
        keep(x, y, s, around, [&](int px, int py) {
            return cell.contains(px, py) ? ground : before.pixel(px - around.x(), py - around.y()) & 0xFFFFFF;
        });
    }
    // A box filled over a text hides it (a selection's marks over the brightness they replace).
    void FillRect(int x1, int y1, int x2, int y2, uint32_t colour) override {
        hide(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
        QtImageCanvas::FillRect(x1, y1, x2, y2, colour);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override {
        if (!Brush().clear) hide(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
        QtImageCanvas::Rectangle(x1, y1, x2, y2);
    }

    // A text drawn alone in a font, dark on white, its boxes relative to the top-left of its cell (kept
    // by font and text).
    static Text Alone(const std::string& s, CanvasFont font) {
        font.color = Rgb(0, 0, 0);
        static std::map<std::pair<std::string, std::string>, Text> known;
        const std::string key = font.name + "/" + std::to_string(font.size) + "/" + std::to_string(font.bold) + "/" +
                                std::to_string(font.stretch);
        const auto found = known.find({key, s});
        if (found != known.end()) return found->second;
        TextInkCanvas probe;
        const int em = PointsToPixels(font.size > 0 ? font.size : 1);
        probe.Resize(static_cast<int>(s.size()) * em * 2 + 4 * em, 4 * em);
        probe.SetFont(font);
        probe.TextOut(2 * em, em, s);
        Text alone = probe.texts.front();
        alone.ink.translate(-2 * em, -em);
        alone.extent.translate(-2 * em, -em);
        return known[{key, s}] = alone;
    }

    // The texts as a reader sees them: the characters of a word the chart writes downwards (a call per
    // character, in one font, each at most 1.3 em under the last) joined into one text.
    std::vector<Text> Words() const {
        std::vector<Text> words;
        int lastY = 0;
        bool lastPiece = false;
        for (const Text& t : texts) {
            if (t.hidden) continue;
            const bool piece = OnePiece(t.text);
            if (!words.empty() && piece && lastPiece) {
                Text& word = words.back();
                const int step = t.at.y() - lastY;
                if (t.at.x() == word.at.x() && t.font == word.font && step > 0 &&
                    step * 10 <= 13 * PointsToPixels(t.font.size)) {
                    word.text += t.text;
                    word.ink |= t.ink;
                    lastY = t.at.y();
                    continue;
                }
            }
            words.push_back(t);
            lastY = t.at.y();
            lastPiece = piece;
        }
        return words;
    }

    // Pairs of texts (as "text (x,y wxh) and text (...)") whose strokes touch or overlap, one of them
    // starting above the line `above`: their boxes overlap, or meet along an edge.
    static std::vector<std::string> Touching(const std::vector<Text>& texts, int above) {
        auto shown = [](const Text& t) {
            const QRect& r = t.ink;
            return t.text + " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
                   "x" + std::to_string(r.height()) + ")";
        };
        std::vector<std::string> out;
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b) {
                const QRect p = texts[a].ink, q = texts[b].ink;
                if (p.isEmpty() || q.isEmpty() || (p.top() >= above && q.top() >= above)) continue;
                if (p.adjusted(-1, 0, 1, 0).intersects(q) || p.adjusted(0, -1, 0, 1).intersects(q))
                    out.push_back(shown(texts[a]) + " and " + shown(texts[b]));
            }
        return out;
    }

    std::vector<Text> texts;

private:
    // One character, or two ASCII ones (a vertical text sets two of them on one row).
    static bool OnePiece(const std::string& s) {
        if (s.size() == 2 && static_cast<unsigned char>(s[0]) < 0x80 && static_cast<unsigned char>(s[1]) < 0x80) return true;
        int codePoints = 0;
        for (unsigned char c : s) codePoints += (c & 0xC0) != 0x80;
        return codePoints == 1;
    }
    static int Distance(uint32_t a, uint32_t b) {
        return std::abs(int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF)) + std::abs(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF)) +
               std::abs(int(a & 0xFF) - int(b & 0xFF));
    }
    // Where a text's strokes can reach: its cell with an em all round, inside the picture.
    QRect reach(int x, int y, const std::string& s) {
        const int em = PointsToPixels(Font().size > 0 ? Font().size : 1);
        return QRect(x - em, y - em, TextWidth(s) + 2 * em, 3 * em) & QRect(0, 0, Width(), Height());
    }
    void hide(const QRect& box) {
        for (Text& t : texts)
            if (!t.ink.isEmpty() && box.contains(t.ink)) t.hidden = true;
    }
    template <class Under>
    void keep(int x, int y, const std::string& s, const QRect& around, Under under) {
        const uint32_t colour = Font().color & 0xFFFFFF;
        const QImage& now = image();
        QRect ink, extent;
        for (int py = around.top(); py <= around.bottom(); ++py)
            for (int px = around.left(); px <= around.right(); ++px) {
                const uint32_t was = under(px, py);
                if (colour == was) continue;
                const int turned = Distance(now.pixel(px, py) & 0xFFFFFF, was), full = Distance(colour, was);
                if (2 * turned >= full) ink |= QRect(px, py, 1, 1);
                if (4 * turned >= full) extent |= QRect(px, py, 1, 1);
            }
        texts.push_back({s, Font(), QPoint(x, y), ink, extent});
    }
};
