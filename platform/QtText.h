// UTF-8 std::string <-> QString, and the old platform's BGR colour values.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string ss(const QString& s) { return s.toStdString(); }

// Colour values are stored as 0x00BBGGRR (0xFF is red, 0xFF0000 blue).
inline QColor bgrToColor(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}
inline uint32_t colorToBgr(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}
