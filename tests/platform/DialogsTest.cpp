// The Qt dialogs show outside text as plain text, never as markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/QtText.h"
#include "platform/QtTexts.h"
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

// A two-word message still makes a box wide enough for its caption in a window manager's title bar.
TEST(QtDialogs, MessageBoxIsAsWideAsItsCaption) {
    QMessageBox box;
    QtUiDialogs::SetUpMessageBox(box, "设置完成", "OrvaneTerav 3.9 ", MsgButtons::Ok, MsgIcon::None, MsgResult::Ok);
    box.show();
    QApplication::processEvents();
    QFont bold = box.font();
    bold.setBold(true);
    EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance("OrvaneTerav 3.9 ") + 120);
    box.hide();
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

// Started under the C locale, Qt's own choosers still speak Chinese: its translations, the file
// kinds, the texts its translations lack and the font styles; all taken back afterwards.
TEST(QtDialogs, QtWindowsSpeakChineseUnderTheCLocale) {
    QLocale::setDefault(QLocale::c());
    {
        QtChineseTexts texts;
        EXPECT_TRUE(texts.QtTranslationsLoaded());
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");
        EXPECT_EQ(QMimeDatabase().mimeTypeForName("text/plain").comment(), "纯文本文档");
        QTemporaryDir tmp;
        QFileSystemModel model;
        model.setRootPath(tmp.path());
        EXPECT_EQ(model.type(model.index(tmp.path())), "文件夹");

        QFontDialog fd(QFont("Noto Sans CJK SC", 10));
        fd.setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        ShowStylesInChinese(&fd);
        const auto lists = fd.findChildren<QListView*>();
        const auto lines = fd.findChildren<QLineEdit*>();
        ASSERT_GE(lists.size(), 2);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[1]->text(), "常规");
        auto* delegate = qobject_cast<QStyledItemDelegate*>(lists[1]->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        EXPECT_EQ(delegate->displayText(QStringLiteral("Bold"), QLocale()), "粗体");
        // The chooser still picks by the font's own style name.
        QAbstractItemModel* styles = lists[1]->model();
        for (int i = 0; i < styles->rowCount(); ++i)
            if (styles->index(i, 0).data().toString() == "Bold") lists[1]->setCurrentIndex(styles->index(i, 0));
        EXPECT_TRUE(fd.currentFont().bold());
        EXPECT_EQ(lines[1]->text(), "粗体");
    }
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), "Folder");
}
