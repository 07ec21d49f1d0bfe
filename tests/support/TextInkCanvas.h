// A picture canvas that keeps every text it draws with the box its strokes cover: the pixels at least
// half covered when the text is drawn alone, dark on white, in its font. Tests of a chart's legibility
// compare those boxes with the same texts at a reference size and look for texts that touch.
#pragma once

#include <QRect>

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
        QRect ink;  // in picture pixels; empty for blanks
        bool hidden = false;  // a box was filled over it
    };

    void TextOut(int x, int y, const std::string& s) override {
        keep(x, y, s);
        QtImageCanvas::TextOut(x, y, s);
    }
    void TextOutOpaque(int x, int y, const std::string& s, uint32_t ground) override {
        keep(x, y, s);
        QtImageCanvas::TextOutOpaque(x, y, s, ground);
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

    // The box a text's strokes cover drawn alone in a font, relative to the top-left of its cell (kept by
    // font and text).
    static QRect InkOf(const std::string& s, CanvasFont font) {
        font.color = Rgb(0, 0, 0);
        static std::map<std::pair<std::string, std::string>, QRect> known;
        const std::string key = font.name + "/" + std::to_string(font.size) + "/" + std::to_string(font.bold) + "/" +
                                std::to_string(font.stretch);
        const auto found = known.find({key, s});
        if (found != known.end()) return found->second;
        QtImageCanvas probe;
        const int em = PointsToPixels(font.size > 0 ? font.size : 1);
        probe.Resize(static_cast<int>(s.size()) * em * 2 + 4 * em, 4 * em);
        probe.SetFont(font);
        probe.TextOut(2 * em, em, s);
        QRect out;
        for (int y = 0; y < probe.Height(); ++y)
            for (int x = 0; x < probe.Width(); ++x)
                if ((probe.Pixel(x, y) & 0xFF) < 128) out |= QRect(x, y, 1, 1);
        return known[{key, s}] = out.translated(-2 * em, -em);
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

    std::vector<Text> texts;

private:
    // One character, or two ASCII ones (a vertical text sets two of them on one row).
    static bool OnePiece(const std::string& s) {
        if (s.size() == 2 && static_cast<unsigned char>(s[0]) < 0x80 && static_cast<unsigned char>(s[1]) < 0x80) return true;
        int codePoints = 0;
        for (unsigned char c : s) codePoints += (c & 0xC0) != 0x80;
        return codePoints == 1;
    }
    void hide(const QRect& box) {
        for (Text& t : texts)
            if (!t.ink.isEmpty() && box.contains(t.ink)) t.hidden = true;
    }
    void keep(int x, int y, const std::string& s) {
        texts.push_back({s, Font(), QPoint(x, y), InkOf(s, Font()).translated(x, y)});
    }
};
