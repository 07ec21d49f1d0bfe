#include "app/UiFontScaler.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

namespace {

const QString kMeasureGlyph = QStringLiteral("国");
// Smallest interface character the recommended step gives, as drawn: the strokes of "国" cover at
// least this many pixels across and down (a 9-point font draws it 10 x 11).
constexpr int kMinReadablePixels = 12;

// Containers whose children are placed by hand; everything else (layouts, splitters, tab pages,
// scroll areas, the insides of composite widgets) positions its children itself.
bool childrenPlacedByHand(const QWidget* p) {
    if (p->layout()) return false;
    if (p->isWindow()) return true;  // a window of our own class with hand-placed controls
    const char* cls = p->metaObject()->className();
    return qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0 || qstrcmp(cls, "QGroupBox") == 0;
}

int scaled(int v, float f) { return static_cast<int>(static_cast<float>(v) * f); }  // toward zero

}  // namespace

MUiFont::MUiFont() : measureBitmap(50, 50, QImage::Format_RGB32) {
    ReadSettings();
    measureBitmap.fill(Qt::white);
    measureFont = QFont(QStringLiteral("宋体"));
}

MUiFont::~MUiFont() = default;

void MUiFont::ReadSettings() {
    IniFile ini(app_paths::AppDir() + "dat/set.ini");
    sizeStep = ini.ReadInteger("set", "iFontSizeVar", 0);
    changeMenuFont = ini.ReadBool("set", "bChangeMenuSize", false);
}

int MUiFont::glyphWidth(int size) {
    measureFont.setPointSize(size);
    return QFontMetrics(measureFont, &measureBitmap).horizontalAdvance(kMeasureGlyph);
}

int MUiFont::glyphHeight(int size) {
    measureFont.setPointSize(size);
    return QFontMetrics(measureFont, &measureBitmap).height();
}

int MUiFont::drawnGlyphSize(int size) {
    measureFont.setPointSize(size);
    const QFontMetrics m(measureFont, &measureBitmap);
    QImage img(m.horizontalAdvance(kMeasureGlyph) + 4, m.height() + 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setFont(measureFont);
        p.setPen(Qt::black);
        p.drawText(2, 2 + m.ascent(), kMeasureGlyph);
    }
    // Pixels at least half covered by a stroke count as drawn.
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? 0 : std::min(right - left + 1, bottom - top + 1);
}

bool MUiFont::MeasureScale(int size, float* sx, float* sy) {
    if (size < 1) return false;
    int w0 = glyphWidth(size), h0 = glyphHeight(size);
    int n = size + sizeStep;
    if (n < 3 || n > 100 || w0 <= 0 || h0 <= 0) return false;
    int w1 = glyphWidth(n), h1 = glyphHeight(n);
    *sx = static_cast<float>(w1) / static_cast<float>(w0);
    *sy = static_cast<float>(h1) / static_cast<float>(h0);
    return true;
}

int MUiFont::GetFontSize(const QWidget* c) {
    const QFont f = c->font();
    if (f.pointSize() > 0) return f.pointSize();
    // A font given in pixels counts in points at the screen's 96 dots per inch.
    if (f.pixelSize() > 0) return static_cast<int>(std::lround(f.pixelSize() * 72.0 / 96.0));
    return 0;
}

void MUiFont::SetFontSize(QWidget* c, int size) {
    if (size < 1) return;
    QFont f = c->font();
    f.setPointSize(size);
    c->setFont(f);
}

void MUiFont::ScaleBounds(QWidget* c, float sx, float sy) {
    QWidget* p = c->parentWidget();
    if (!p || c->isWindow()) {
        // The window keeps its place on the screen.
        c->resize(scaled(c->width(), sx), scaled(c->height(), sy));
        return;
    }
    if (childrenPlacedByHand(p)) {
        QRect r = c->geometry();
        c->setGeometry(scaled(r.left(), sx), scaled(r.top(), sy), scaled(r.width(), sx), scaled(r.height(), sy));
        return;
    }
    // Managed by a layout: only the limits the layout honours are scaled.
    if (c->minimumWidth() == c->maximumWidth()) {
        c->setFixedWidth(scaled(c->minimumWidth(), sx));
    } else {
        if (c->minimumWidth() > 0) c->setMinimumWidth(scaled(c->minimumWidth(), sx));
        if (c->maximumWidth() < QWIDGETSIZE_MAX) c->setMaximumWidth(scaled(c->maximumWidth(), sx));
    }
    if (c->minimumHeight() == c->maximumHeight()) {
        c->setFixedHeight(scaled(c->minimumHeight(), sy));
    } else {
        if (c->minimumHeight() > 0) c->setMinimumHeight(scaled(c->minimumHeight(), sy));
        if (c->maximumHeight() < QWIDGETSIZE_MAX) c->setMaximumHeight(scaled(c->maximumHeight(), sy));
    }
}

void MUiFont::ScaleControl(QWidget* c, float sx, float sy, int size) {
    QList<QWidget*> children;
    for (QWidget* w : c->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Other windows (popup menus, dialogs) are scaled on their own; the menu bar follows the
        // application's menu font.
        if (w->isWindow() || qobject_cast<QMenuBar*>(w)) continue;
        children.push_back(w);
    }
    if (!children.isEmpty()) {
        // A container measures its own font; the insides of a composite widget (a memo's viewport and
        // scroll bars, a spin box's edit) are no controls of their own and take the widget's values.
        if (c->layout() || childrenPlacedByHand(c)) {
            int f = GetFontSize(c);
            if (f > 0) MeasureScale(f, &sx, &sy);
            size = f + sizeStep;
        }
        for (QWidget* w : children) ScaleControl(w, sx, sy, size);
    }
    if (excludeNames.contains(c->objectName())) {
        // Pin its font, or it would follow the container's new one.
        QFont f = c->font();
        f.setFamily(f.family());
        if (f.pointSize() > 0) f.setPointSize(f.pointSize());
        else if (f.pixelSize() > 0) f.setPixelSize(f.pixelSize());
        c->setFont(f);
        return;
    }
    ScaleBounds(c, sx, sy);
    SetFontSize(c, size);
}

bool MUiFont::ApplyToForm(QWidget* form, const QStringList* exclude) {
    if (sizeStep == 0 || !form) return false;
    int fs = GetFontSize(form);
    if (fs + sizeStep < 3 || fs + sizeStep > 100) return false;
    excludeNames = exclude ? *exclude : QStringList();
    if (!changeMenuFont) {
        // The menu bar would follow the window's new font while its drop-down menus keep the
        // application's: both keep the menu font unless the menus are to be scaled too.
        for (QMenuBar* bar : form->findChildren<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            QFont mf = QApplication::font(bar);
            mf.setFamily(mf.family());
            if (mf.pointSizeF() > 0) mf.setPointSizeF(mf.pointSizeF());
            else mf.setPixelSize(mf.pixelSize());
            bar->setFont(mf);
        }
    }
    float sx = 1.0f, sy = 1.0f;
    MeasureScale(fs, &sx, &sy);
    ScaleControl(form, sx, sy, fs + sizeStep);
    QFont f(QStringLiteral("宋体"), fs + sizeStep);
    if (changeMenuFont) {
        QApplication::setFont(f, "QMenu");
        QApplication::setFont(f, "QMenuBar");
        // A menu takes its font when it is made and never from the class font set later, nor from
        // the window: the window's menus get it here.
        for (QMenu* m : form->findChildren<QMenu*>()) m->setFont(f);
    }
    QToolTip::setFont(f);
    return true;
}

int MUiFont::RecommendedDelta(int formFontSize, int screenWidth, int smallestFontSize) {
    int fs = formFontSize;
    int w0 = glyphWidth(fs);
    int target = static_cast<int>(screenWidth * (1.0 / 1920.0) * w0);
    int dir = screenWidth > 1920 ? 1 : -1;
    int s = fs;
    while (s >= 3 && s < 100) {
        s += dir;
        int w = glyphWidth(s);
        if (dir > 0 ? w > target : w < target) break;
    }
    int step = s - fs - dir;
    // Scaled to the screen's width, CJK characters drawn 9 or 10 pixels high cannot be read: the
    // recommendation is at least the step whose characters are drawn kMinReadablePixels large.
    const int smallest = smallestFontSize > 0 ? smallestFontSize : fs;
    while (smallest + step < 100 && drawnGlyphSize(smallest + step) < kMinReadablePixels) ++step;
    return step;
}

int MUiFont::RecommendedDelta(QWidget* form) {
    int width = 1920;
    QScreen* screen = form ? form->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) width = screen->geometry().width();
    return RecommendedDelta(form, width);
}

int MUiFont::RecommendedDelta(QWidget* form, int screenWidth) {
    // The step scales every window; the main window's controls keep the application's font, the
    // smallest of the interface.
    const int application = QApplication::font().pointSize();
    const int own = form ? GetFontSize(form) : 9;
    return RecommendedDelta(own, screenWidth, application > 0 ? std::min(own, application) : own);
}
