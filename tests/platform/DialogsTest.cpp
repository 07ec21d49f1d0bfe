// The Qt dialogs show outside text as plain text, never as markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"

namespace {
// A place value or a database error as a hostile file may carry it: as markup it makes the box load
// the device file as a picture.
const std::string kHostile = "<img src=\"/dev/zero\"><b>粗体</b>";

// Every label of the widget that shows the text, with its format.
void expectShownPlain(QWidget& w, const std::string& text) {
    int found = 0;
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->text() != qs(text)) continue;
        ++found;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(found, 1);
}
}  // namespace

TEST(QtDialogs, MessageBoxesShowOutsideTextPlain) {
    for (MsgButtons buttons : {MsgButtons::Ok, MsgButtons::YesNo}) {
        QMessageBox box;
        QtUiDialogs::SetUpMessageBox(box, kHostile, kHostile, buttons, MsgIcon::Error, MsgResult::Ok);
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        box.grab();  // lays the box out and paints it: markup would load its picture here
        expectShownPlain(box, kHostile);
    }
}

TEST(QtDialogs, InputPromptShowsOutsideTextPlain) {
    QtUiDialogs dialogs;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        expectShownPlain(*dlg, kHostile);
        dlg->reject();
    });
    EXPECT_EQ(dialogs.input("输入", kHostile, ""), std::nullopt);
    EXPECT_TRUE(seen);
}
