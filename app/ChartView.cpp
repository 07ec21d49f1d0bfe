// Chart view commands of the main window (TFrmMain): the flow chart of the chosen flow time and the
// star search with its flashing palaces.
#include <QAction>
#include <QPushButton>
#include <QTimer>

#include "app/Engine.h"
#include "app/MainWindow.h"
#include "chart/ChartEngine.h"
#include "platform/UiDialogs.h"

void TFrmMain::ConnectChartView() {
    connect(BtoLiuNian, &QPushButton::clicked, this, [this] { guarded([this] { BtoLiuNianClick(); }); });
    if (auto* find = findChild<QAction*>("N30"))
        connect(find, &QAction::triggered, this, [this] { guarded([this] { N30Click(); }); });
    connect(TimeStar, &QTimer::timeout, this, [this] { guarded([this] { TimeStarTimer(); }); });
}

void TFrmMain::BtoLiuNianClick() {
    if (!bChartValid) {
        dialogs().info("请先排一个本命盘");
        return;
    }
    StopFlashing();
    if (!TeravEx->SetFlowDate(TeravEx->GetFlowJd())) {
        dialogs().error(TeravEx->lastError);
        return;
    }
    if (PageMain->currentWidget() != TabSheet1) PageMain->setCurrentWidget(TabSheet1);
}

void TFrmMain::N30Click() {
    if (!bChartValid) {
        dialogs().info("请先排一个正确的盘后才能查询！");
        return;
    }
    std::optional<std::string> name = dialogs().input("星曜落在宫位", "输入要查找的本命星曜或流年星曜名称：      ", "");
    if (!name) return;
    if (name->empty()) {
        dialogs().showMessage("需要输入要查找的星曜名称！");
        return;
    }
    // Frames of a search still flashing are wiped first, so the picture ends as it was.
    StopFlashing();
    TeravEx->FindStarPalaces(*name, &foundPalaces);
    if (foundPalaces.empty()) {
        dialogs().showMessage("找不到这个星曜：" + *name);
        return;
    }
    iFlashTicks = 1;
    TeravEx->FlashPalaces(&foundPalaces);
    TimeStar->start();
}

void TFrmMain::TimeStarTimer() {
    ++iFlashTicks;
    TeravEx->FlashPalaces(&foundPalaces);
    if (iFlashTicks >= 6) TimeStar->stop();
}

void TFrmMain::StopFlashing() {
    if (TimeStar->isActive() && iFlashTicks % 2 == 1) TeravEx->FlashPalaces(&foundPalaces);
    TimeStar->stop();
    iFlashTicks = 0;
}
