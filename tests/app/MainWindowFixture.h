// A program folder, the process-wide objects, fake dialogs and a fixed clock for main-window tests.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/DocumentProcess.h"
#include "app/MainWindow.h"
#include "app/ProgramEnd.h"
#include "entry/CommonPlace.h"
#include "cases/CaseStore.h"
#include "cases/SqlDb.h"
#include "platform/Format.h"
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
        program_end::SetEnd([this](int code) { endedWith = code; });
        // Documents are shown by the viewer's program as built beside the tests' program folder.
        DocumentProcess::SetProgram(DOCUMENT_VIEWER);
        writeAddressFile();
    }
    void TearDown() override {
        win.reset();
        process.reset();
        modal::clearHooks();
        setAppClock(nullptr);
        setDialogs(std::make_shared<FakeUiDialogs>());
        program_end::SetEnd({});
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

    // Writes cases with ids 1..n straight into a new store (one transaction), then sets the last id
    // used to lastId (>= n); ids in gone are left out as if deleted. make(i, record) fills case i.
    template <class Make>
    void seedCases(int n, int lastId, const std::vector<int>& gone, Make make) {
        MRecordBase store;
        ASSERT_EQ(store.Open(dir->dat("Terav.db"), false), 0);
        sqldb::Connection c;
        ASSERT_EQ(c.Open(dir->dat("Terav.db"), false), 0);
        std::string cols, marks;
        for (const std::string& col : MRecordBase::ColumnNames()) {
            cols += (cols.empty() ? "" : ",") + col;
            marks += marks.empty() ? "?" : ",?";
        }
        const std::string insert = "insert into case_data(" + cols + ") values (" + marks + ");";
        c.Exec("begin;");
        for (int i = 1; i <= n; ++i) {
            if (std::find(gone.begin(), gone.end(), i) != gone.end()) continue;
            TRecordData r;
            r.id = i;
            r.name = strfmt("人%d", i);
            r.date[0] = 1980;
            r.date[1] = 1 + i % 12;
            r.date[2] = 1 + i % 28;
            r.date[3] = i % 24;
            r.date[4] = i % 60;
            r.bMale = i % 2;
            r.className = "家人";
            r.iProv = 34;
            r.addrName = "未知地";
            r.remarkFile = strfmt("人%d_x", i);
            make(i, r);
            ASSERT_EQ(c.Exec(insert.c_str(), MRecordBase::BuildValues(r)), 0);
        }
        c.Exec("update case_extra set primaryId=?;", {TSqlValue::Int(lastId)});
        ASSERT_EQ(c.Exec("commit;"), 0);
    }
    void seedCases(int n, int lastId = -1) {
        seedCases(n, lastId < 0 ? n : lastId, {}, [](int, TRecordData&) {});
    }

    // Builds the process-wide objects and the window, and shows it (the first show runs).
    TFrmMain& start() {
        process = std::make_unique<TeravProcess>();
        win = std::make_unique<TFrmMain>();
        win->show();
        QApplication::processEvents();
        return *win;
    }
    // The worked birth (a woman, 2000-08-16 04:00) cast from the input panel.
    TFrmMain& castWorked() { return castWorked(start()); }
    TFrmMain& castWorked(TFrmMain& w) {
        w.EdtYear->setText("2000");
        w.CboM->setCurrentIndex(7);
        w.CboD->setCurrentIndex(15);
        w.CboH->setCurrentIndex(4);
        w.CboMinute->setCurrentIndex(0);
        w.RdoWoman->setChecked(true);
        w.BtnpaiClick();
        EXPECT_TRUE(w.bChartValid);
        return w;
    }
    // Until the document viewer has drawn its first screen, or has ended; whether it drew it.
    static bool waitForViewer(DocumentProcess& viewer) {
        QObject guard;
        bool done = viewer.Shown() || !viewer.Up();
        QObject::connect(&viewer, &DocumentProcess::FirstScreen, &guard, [&] { done = true; });
        QObject::connect(&viewer, &DocumentProcess::Ended, &guard, [&] { done = true; });
        while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return viewer.Shown();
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
    std::optional<int> endedWith;  // the code a command ended the program with
};

// Qt's own way in for a key the window system delivers (as its test library declares it): the
// shortcut map first, where the small window's Esc is, then the key press itself.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

// Marks an event as the window system's (QEvent names this class its friend for that).
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* e) { e->setSpontaneous(); }
};

// Esc pressed on a widget, as the window system hands it over.
inline void pressEscape(QWidget* on) {
    if (qt_sendShortcutOverrideEvent(on, 0, Qt::Key_Escape, Qt::NoModifier, QString(), false, 1)) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    QApplication::sendEvent(on, &press);
}
