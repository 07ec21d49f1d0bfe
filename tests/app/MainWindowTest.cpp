/*
 * Three plain checks of the main window's plumbing: it shows and closes with only the process
 * object and fake dialogs set up, a modal window with no hook returns Rejected at once, and a
 * question is answered from the fake's queued answers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/MainWindow.h"
#include "platform/ModalRunner.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/TempAppDir.h"

TEST(MainWindow, OpensAndClosesOffscreen) {
    TempAppDir dir;
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    // The title must match this name exactly, trailing space included.
    QApplication::setApplicationName("OrvaneTerav 3.9 ");
    {
        TeravProcess process;
        TFrmMain w;
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), QString("OrvaneTerav 3.9 "));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.close());
        QApplication::processEvents();
    }
    setDialogs(nullptr);
}

TEST(MainWindow, ModalWindowsNeverBlockInTests) {
    QDialog dlg;
    dlg.setObjectName("FrmProbe");
    EXPECT_EQ(modal::exec(&dlg), QDialog::Rejected);
    // The hook is keyed by the dialog's object name.
    modal::setHook("FrmProbe", [](QDialog*) { return int(QDialog::Accepted); });
    EXPECT_EQ(modal::exec(&dlg), QDialog::Accepted);
    modal::clearHooks();
}

TEST(MainWindow, DialogsGoThroughTheFake) {
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    fake->messageAnswers.push_back(MsgResult::Yes);
    EXPECT_TRUE(dialogs().ask("确定删除？"));
    EXPECT_FALSE(dialogs().ask("再删？"));  // No is the default
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[1].defaultButton, MsgResult::No);
    setDialogs(nullptr);
}
