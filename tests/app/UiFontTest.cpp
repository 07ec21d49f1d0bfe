// The UI-font scaler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include "app/UiFontScaler.h"
#include "platform/IniFile.h"
#include "tests/support/TempAppDir.h"

namespace {

void setStep(const TempAppDir& dir, int step, bool menu = false) {
    IniFile ini(dir.dat("set.ini"));
    ini.WriteInteger("set", "iFontSizeVar", step);
    ini.WriteBool("set", "bChangeMenuSize", menu);
}

// A window of font size 9 with hand-placed children, one of them excluded.
struct Form {
    QWidget w;
    QWidget* panel;
    QPushButton* button;
    QLabel* label;
    QLabel* picture;
    Form() {
        QFont f = w.font();
        f.setPointSize(9);
        w.setFont(f);
        w.resize(400, 300);
        w.move(50, 60);
        panel = new QWidget(&w);
        panel->setGeometry(10, 20, 200, 100);
        button = new QPushButton("确定", panel);
        button->setGeometry(5, 6, 80, 24);
        label = new QLabel("标签", panel);
        QFont big = label->font();
        big.setPointSize(20);
        label->setFont(big);
        label->setGeometry(100, 6, 60, 30);
        picture = new QLabel(&w);
        picture->setObjectName("Img");
        picture->setGeometry(220, 20, 150, 150);
    }
};

int glyphWidth(int size) {
    QImage img(50, 50, QImage::Format_RGB32);
    return QFontMetrics(QFont("宋体", size), &img).horizontalAdvance("国");
}
int glyphHeight(int size) {
    QImage img(50, 50, QImage::Format_RGB32);
    return QFontMetrics(QFont("宋体", size), &img).height();
}

}  // namespace

TEST(UiFont, StepZeroOrOutOfRangeTouchesNothing) {
    for (int step : {0, -7, 92}) {
        TempAppDir dir;
        setStep(dir, step);
        MUiFont ui;
        Form f;
        EXPECT_FALSE(ui.ApplyToForm(&f.w, nullptr)) << step;
        EXPECT_EQ(f.w.size(), QSize(400, 300));
        EXPECT_EQ(f.button->font().pointSize(), 9);
    }
}

TEST(UiFont, ScalesBoundsByTheGlyphRatioAndKeepsExcludedControls) {
    TempAppDir dir;
    setStep(dir, 2);
    MUiFont ui;
    EXPECT_EQ(ui.sizeStep, 2);
    Form f;
    QFont menuBefore = QApplication::font("QMenu");
    QStringList exclude = {"Img"};
    ASSERT_TRUE(ui.ApplyToForm(&f.w, &exclude));

    float sx = float(glyphWidth(11)) / float(glyphWidth(9));
    float sy = float(glyphHeight(11)) / float(glyphHeight(9));
    EXPECT_EQ(f.w.pos(), QPoint(50, 60));
    EXPECT_EQ(f.w.width(), int(400 * sx));
    EXPECT_EQ(f.w.height(), int(300 * sy));
    EXPECT_EQ(f.panel->geometry(), QRect(int(10 * sx), int(20 * sy), int(200 * sx), int(100 * sy)));
    EXPECT_EQ(f.button->geometry(), QRect(int(5 * sx), int(6 * sy), int(80 * sx), int(24 * sy)));
    EXPECT_EQ(f.w.font().pointSize(), 11);
    EXPECT_EQ(f.button->font().pointSize(), 11);
    EXPECT_EQ(f.label->font().pointSize(), 11);  // the container's size plus the step
    EXPECT_EQ(f.picture->geometry(), QRect(220, 20, 150, 150));
    EXPECT_EQ(f.picture->font().pointSize(), 9);
    // Hints follow the window; the menu font stays unless asked for.
    EXPECT_EQ(QToolTip::font().pointSize(), 11);
    EXPECT_EQ(QApplication::font("QMenu"), menuBefore);
}

TEST(UiFont, SmallestStepScalesToSizeThree) {
    TempAppDir dir;
    setStep(dir, -6);
    MUiFont ui;
    Form f;
    EXPECT_TRUE(ui.ApplyToForm(&f.w, nullptr));
    EXPECT_EQ(f.button->font().pointSize(), 3);
}

TEST(UiFont, LayoutsKeepPlacingTheirChildren) {
    TempAppDir dir;
    setStep(dir, 3);
    MUiFont ui;
    QWidget w;
    QFont f = w.font();
    f.setPointSize(9);
    w.setFont(f);
    auto* lay = new QVBoxLayout(&w);
    auto* fixed = new QWidget;
    fixed->setFixedWidth(120);
    lay->addWidget(fixed);
    ASSERT_TRUE(ui.ApplyToForm(&w, nullptr));
    float sx = float(glyphWidth(12)) / float(glyphWidth(9));
    EXPECT_EQ(fixed->minimumWidth(), int(120 * sx));
    EXPECT_EQ(fixed->maximumWidth(), int(120 * sx));
}

TEST(UiFont, RecommendedStepOnTheReferenceScreen) {
    TempAppDir dir;
    MUiFont ui;
    // On a 1920-pixel screen the step is 0 whenever a smaller size has a narrower glyph.
    ASSERT_LT(glyphWidth(8), glyphWidth(9));
    EXPECT_EQ(ui.RecommendedDelta(9, 1920), 0);
    EXPECT_LE(ui.RecommendedDelta(9, 1280), 0);
    EXPECT_GE(ui.RecommendedDelta(9, 3840), 0);
    EXPECT_GT(ui.RecommendedDelta(9, 3840), ui.RecommendedDelta(9, 1280));
}

// The recommended step never makes interface text smaller than 12 pixels, however narrow the
// screen; a wide screen still gets its larger step.
TEST(UiFont, RecommendedStepKeepsTextReadable) {
    TempAppDir dir;
    MUiFont ui;
    for (int width : {800, 1024, 1280, 1366, 1600, 1920, 2560}) {
        const int r = ui.RecommendedDelta(9, width);
        EXPECT_GE(glyphWidth(9 + r), 12) << width;
        if (width <= 1920) {
            EXPECT_LE(r, 0) << width;
        }
    }
    EXPECT_GT(ui.RecommendedDelta(9, 2560), 0);
    // A small form font is raised to the readable size.
    EXPECT_GE(glyphWidth(6 + ui.RecommendedDelta(6, 1366)), 12);
}
