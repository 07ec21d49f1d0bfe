// The UI-font scaler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include "app/ChartSettingsDialog.h"
#include "app/UiFontScaler.h"
#include "platform/IniFile.h"
#include "platform/RichTextFile.h"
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

// The box the strokes of "国" cover, drawn in a label of the application's font at that size.
QSize drawnCharacter(int size) {
    QLabel label("国");
    QFont f = label.font();
    f.setPointSize(size);
    label.setFont(f);
    label.adjustSize();
    const QImage img = label.grab().toImage();
    const QColor ground = img.pixelColor(0, 0);
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (std::abs(qGray(img.pixel(x, y)) - ground.value()) > 127) ink |= QRect(x, y, 1, 1);
    return ink.size();
}

// The recommended step draws interface characters at least 12 pixels across and down, on every screen
// (at step 0 a 9-point label draws "国" 10 x 11), and no larger than that needs unless the screen is wider
// than 1920 pixels; a wider screen gets a larger step.
TEST(UiFont, RecommendedStepDrawsReadableCharacters) {
    TempAppDir dir;
    MUiFont ui;
    for (int width : {800, 1024, 1280, 1366, 1600, 1920, 2560, 3840}) {
        SCOPED_TRACE(width);
        const int r = ui.RecommendedDelta(9, width);
        const QSize drawn = drawnCharacter(9 + r);
        EXPECT_GE(std::min(drawn.width(), drawn.height()), 12) << drawn.width() << "x" << drawn.height();
        if (width <= 1920) {
            const QSize smaller = drawnCharacter(9 + r - 1);
            EXPECT_LT(std::min(smaller.width(), smaller.height()), 12) << "step " << r;
        }
    }
    EXPECT_GT(ui.RecommendedDelta(9, 3840), ui.RecommendedDelta(9, 1920));
    // A small form font is raised to the readable size too.
    const QSize small = drawnCharacter(6 + ui.RecommendedDelta(6, 1366));
    EXPECT_GE(std::min(small.width(), small.height()), 12);
}

// The step the settings list marks 推荐 draws the main window's characters (the application's font)
// at least 12 pixels large, and the shipped document on the interface names it for the two common
// screens.
TEST(UiFont, ShippedDocumentNamesTheRecommendedStep) {
    TempAppDir dir;
    MUiFont ui;
    QTextDocument doc;
    ASSERT_TRUE(rich_text_file::Load(builtProgramDir() + "doc/使用说明/3 界面与字体.rtf", &doc));
    const QString text = doc.toPlainText();
    TFrmSetcan settings;  // the list is made for the dialog's font
    for (int width : {1366, 1920}) {
        const QRegularExpression said(QString::number(width) + QStringLiteral(R"( 像素时为 ([+-]?\d+))"));
        const QRegularExpressionMatch m = said.match(text);
        ASSERT_TRUE(m.hasMatch()) << width;
        const int step = ui.RecommendedDelta(&settings, width);
        EXPECT_EQ(m.captured(1).toInt(), step) << width;
        const QSize drawn = drawnCharacter(QApplication::font().pointSize() + step);
        EXPECT_GE(std::min(drawn.width(), drawn.height()), 12) << width;
    }
}
