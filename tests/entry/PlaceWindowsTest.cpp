// What the three place windows share; and PNG renders for a look:
// TERAV_SCREENSHOT_DIR=/tmp/shots entry_ui_test --gtest_filter=*Screenshots*
#include <gtest/gtest.h>

#include <QPixmap>
#include <cstdlib>

#include "entry/BirthplaceWindow.h"
#include "entry/CustomPlaceWindow.h"
#include "entry/CoordinatesWindow.h"
#include "platform/FormScaler.h"
#include "tests/support/TempAppDir.h"

// Each window gets the counting scaler at construction. The scaler must run on the first show
// only, so hiding and showing again must not enlarge the window a second time: a 400×300 design
// becomes 600×450 and stays that size.
TEST(PlaceWindows, TheUiFontScalerAdaptsEachWindowOnceWhenShown) {
    TempAppDir dir;
    // The scaler counts its calls and grows the form by half in each direction. Integer division
    // rounds odd sizes down, so a width of 301 becomes 451, and the expected size below uses the
    // same arithmetic.
    struct Scaler : IFormScaler {
        int calls = 0;
        bool ScaleForm(QWidget* f) override {
            ++calls;
            f->resize(f->width() * 3 / 2, f->height() * 3 / 2);
            return true;
        }
    } scaler;
    int& calls = scaler.calls;
    TFrmDiLi a(nullptr, &scaler);
    TFrmCustomAddress b(nullptr, nullptr, &scaler);
    TFrmBirthPlace c(nullptr, &scaler);
    // The casts let the three different window types share one initializer list of QDialog
    // pointers.
    for (QDialog* w : {static_cast<QDialog*>(&a), static_cast<QDialog*>(&b), static_cast<QDialog*>(&c)}) {
        // The size is read before the first show. This is the design size that the one scaler call
        // must enlarge.
        QSize design = w->size();
        // The count is reset per window because all three share one scaler.
        calls = 0;
        w->show();
        w->hide();
        w->show();
        EXPECT_EQ(calls, 1) << w->objectName().toStdString();
        EXPECT_EQ(w->size(), QSize(design.width() * 3 / 2, design.height() * 3 / 2));
        EXPECT_EQ(w->minimumSize(), w->maximumSize());  // still a fixed dialog border
        w->hide();
    }
}

TEST(PlaceWindows, Screenshots) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    if (!out || !*out) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    TempAppDir dir(true);  // the shipped place files
    const QString folder = QString::fromLocal8Bit(out) + "/";
    {
        TFrmDiLi w;
        w.show();
        EXPECT_TRUE(w.grab().save(folder + "coordinates_editor.png"));
    }
    {
        TFrmCustomAddress w;
        w.show();
        EXPECT_TRUE(w.grab().save(folder + "custom_place.png"));
    }
    {
        TFrmBirthPlace w;
        // The place is located before the first show, so the first picture already has 北京市
        // selected.
        w.LocatePlace("北京市", "东城区");
        w.show();
        EXPECT_TRUE(w.grab().save(folder + "birthplace_beijing.png"));
        int index[4] = {0, 0, 12, 3};  // 福建省 福州市 ...
        w.RestoreSelection(index);
        EXPECT_TRUE(w.grab().save(folder + "birthplace_fuzhou.png"));
        // A town index of -1 selects the county itself, for a county that has no towns.
        int leaf[4] = {31, 0, 0, -1};  // 台湾省 台北市 中正区: no towns
        w.RestoreSelection(leaf);
        EXPECT_TRUE(w.grab().save(folder + "birthplace_leaf.png"));
    }
}
