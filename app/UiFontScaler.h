// The UI-font scaler MUiFont: grows or shrinks a window's fonts and bounds by the user's size step, measured
// as the ratio of the glyph "国" in 宋体 at the new and the old size.
#pragma once

#include <QFont>
#include <QImage>
#include <QStringList>

#include "platform/FormScaler.h"

class QWidget;

// The windows of the other subsystems are handed it as their IFormScaler.
class MUiFont : public IFormScaler {
public:
    MUiFont();
    ~MUiFont() override;
    MUiFont(const MUiFont&) = delete;
    MUiFont& operator=(const MUiFont&) = delete;

    // iFontSizeVar and bChangeMenuSize of section "set" in dat/set.ini.
    void ReadSettings();
    // Scales the window once; exclude names controls (objectName) that keep bounds and font.
    // True when it scaled.
    bool ApplyToForm(QWidget* form, const QStringList* exclude);
    bool ScaleForm(QWidget* form) override { return ApplyToForm(form, nullptr); }
    // The step that suits the screen the window is on (or a screen of that width, in pixels).
    int RecommendedDelta(QWidget* form);
    int RecommendedDelta(QWidget* form, int screenWidth);
    // The same for a given window font size and screen width; the step also draws characters of the
    // smallest font it applies to (by default the window's) at least 12 pixels large.
    int RecommendedDelta(int formFontSize, int screenWidth, int smallestFontSize = 0);

    bool MeasureScale(int size, float* sx, float* sy);
    void ScaleControl(QWidget* c, float sx, float sy, int size);
    void ScaleBounds(QWidget* c, float sx, float sy);
    static int GetFontSize(const QWidget* c);
    static void SetFontSize(QWidget* c, int size);

    int sizeStep = 0;
    bool changeMenuFont = false;

private:
    int glyphWidth(int size);
    int glyphHeight(int size);
    // The smaller of the width and height that "国" covers when drawn at the size, in pixels.
    int drawnGlyphSize(int size);

    QImage measureBitmap;
    QFont measureFont;
    QStringList excludeNames;
};
