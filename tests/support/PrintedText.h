// What a printed PDF's text layer gives back, for the printing tests: the characters of the radicals'
// blocks (U+2E80..U+2FDF) that stand where ideographs were printed, and text without its blanks, as a
// PDF's line breaks and spaces differ from the page's.
#pragma once

#include <QPdfDocument>
#include <QString>

// The text of every page, in order.
inline QString AllText(QPdfDocument& pdf) {
    QString text;
    for (int i = 0; i < pdf.pageCount(); ++i) text += pdf.getAllText(i).text();
    return text;
}

inline QString Radicals(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) out += c;
    return out;
}

inline QString WithoutBlanks(const QString& s) {
    QString out;
    for (QChar c : s)
        if (!c.isSpace()) out += c;
    return out;
}
