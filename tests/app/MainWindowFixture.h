// A program folder, the process-wide objects, fake dialogs and a fixed clock for main-window tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <optional>

#include "app/Untmain.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/ModalRunner.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/TempAppDir.h"

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::make_unique<TempAppDir>();
        fake = std::make_shared<FakeUiDialogs>();
        setDialogs(fake);
        clock = std::make_shared<FixedClock>(LocalTime{2024, 6, 1, 10, 30});
        setAppClock(clock);
        writeAddressFile();
    }
    void TearDown() override {
        win.reset();
        process.reset();
        modal::clearHooks();
        setAppClock(nullptr);
        setDialogs(std::make_shared<FakeUiDialogs>());
        dir.reset();
    }

    // Two provinces of the coordinates file, enough for the place tests.
    void writeAddressFile() {
        IniFile a(dir->dat("address.ini"));
        a.WriteString("北京市", "北京", "116:24*39:54");
        a.WriteString("北京市", "海淀区", "116:18*39:57");
        a.WriteString("北京市", "海淀区北部", "116:17*40:3");
        a.WriteString("福建省", "福州", "119:18*26:5");
        a.WriteString("福建省", "厦门", "118:6*24:27");
    }

    IniFile zdinit() { return IniFile(dir->dat("zdinit.ini")); }

    // Builds the process-wide objects and the window, and shows it (the first show runs).
    TFrmMain& start() {
        process = std::make_unique<TeravProcess>();
        win = std::make_unique<TFrmMain>();
        win->show();
        QApplication::processEvents();
        return *win;
    }
    // Closes the window (answering the question with Yes) and drops it and the process objects.
    void stop() {
        if (win) {
            fake->messageAnswers.push_back(MsgResult::Yes);
            win->close();
            QApplication::processEvents();
        }
        win.reset();
        process.reset();
    }

    std::unique_ptr<TempAppDir> dir;
    std::shared_ptr<FakeUiDialogs> fake;
    std::shared_ptr<FixedClock> clock;
    std::unique_ptr<TeravProcess> process;
    std::unique_ptr<TFrmMain> win;
};
