// Renders the place windows to PNG files for a look: TERAV_SCREENSHOT_DIR=/tmp/shots entry_ui_test.
#include <gtest/gtest.h>

#include <QPixmap>
#include <cstdlib>

#include "entry/Untbirthplace.h"
#include "entry/Untcustomaddress.h"
#include "entry/Untdili.h"
#include "tests/support/TempAppDir.h"

TEST(PlaceWindows, Screenshots) {
    const char* out = std::getenv("TERAV_SCREENSHOT_DIR");
    // The test is skipped when the variable is unset or empty, so ordinary runs write no image
    // files.
    if (!out || !*out) GTEST_SKIP() << "TERAV_SCREENSHOT_DIR not set";
    TempAppDir dir(true);  // the shipped place files
    // The variable's bytes are decoded in the locale's encoding. The slash lets plain file names
    // be appended.
    const QString folder = QString::fromLocal8Bit(out) + "/";
    {
        // Each window lives in its own block, so it is destroyed before the next one is built.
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
        // The place is located before showing, so the first grab already shows the 北京市 selection.
        w.LocatePlace("北京市", "东城区");
        w.show();
        EXPECT_TRUE(w.grab().save(folder + "birthplace_beijing.png"));
        int index[4] = {0, 0, 12, 3};  // 福建省 福州市 ...
        w.RestoreSelection(index);
        EXPECT_TRUE(w.grab().save(folder + "birthplace_fuzhou.png"));
        // Town index -1 leaves the selection at county level, for a county without towns.
        int leaf[4] = {31, 0, 0, -1};  // 台湾省 台北市 中正区: no towns
        w.RestoreSelection(leaf);
        EXPECT_TRUE(w.grab().save(folder + "birthplace_leaf.png"));
    }
}
