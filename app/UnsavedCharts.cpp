// The unsaved-chart list of the main window (文件 › 未保存案例): the birth data of charts cast but never
// stored, kept for the run (at most 30, the oldest dropped), each with a menu item that puts it back
// into the panel and casts it again.
#include <QAction>
#include <QMenu>
#include <QTextDocument>
#include <QTextEdit>

#include "app/MainWindow.h"
#include "platform/Format.h"
#include "platform/QtText.h"
#include "platform/UiDialogs.h"

namespace {

constexpr size_t kMaxUnsaved = 30;

// A menu item shows '&' as itself, not as a mnemonic.
QString menuText(const std::string& caption) { return qs(caption).replace("&", "&&"); }

}  // namespace

std::string TFrmMain::UnsavedChartCaption(const TMlInfo& r) {
    // The year as stored (astronomical), after a full-width blank.
    return r.name + (r.bMale ? "(男)" : "(女)") +
           strfmt("　%04d-%02d-%02d %02d:%02d", r.date[0], r.date[1], r.date[2], r.date[3], r.date[4]) +
           (r.bLunar ? "(农历)" : "(公历)");
}

void TFrmMain::AddUnsavedChart() {
    const TMlInfo entry = inputRecord;
    const QString caption = menuText(UnsavedChartCaption(entry));
    if (unsavedCharts.size() < kMaxUnsaved) {
        unsavedCharts.push_back(entry);
        QAction* item = MenuForget->addAction(caption);
        item->setProperty("tag", static_cast<int>(unsavedCharts.size()) - 1);
        connect(item, &QAction::triggered, this, [this, item] { guarded([this, item] { UnsavedChartClick(item); }); });
        return;
    }
    // Full: the oldest goes, every item takes the caption of the one after it, the new one is last.
    unsavedCharts.erase(unsavedCharts.begin());
    unsavedCharts.push_back(entry);
    const QList<QAction*> items = MenuForget->actions();
    for (int j = 0; j + 1 < items.size(); ++j) items[j]->setText(items[j + 1]->text());
    if (!items.isEmpty()) items.back()->setText(caption);
}

void TFrmMain::UnsavedChartClick(QAction* sender) {
    if (dialogs().message("要恢复之前排盘过没有但是保存的案例吗？", "确认", MsgButtons::YesNo, MsgIcon::Question,
                          MsgResult::Yes) != MsgResult::Yes)
        return;
    if (!sender) return;
    const int i = sender->property("tag").toInt();
    if (i < 0 || i >= static_cast<int>(unsavedCharts.size())) {
        dialogs().showMessage("没有数据可以恢复！");
        return;
    }
    // An edited comment of a stored shown case is offered for saving before the panel changes; a
    // comment the user wanted kept and that could not be stored keeps everything as it is.
    if (!SaveEditedComment()) return;
    const TMlInfo entry = unsavedCharts[static_cast<size_t>(i)];
    SetInputFromRecord(&entry);
    // Filling the province and city may have put the city's coordinates there.
    inputRecord.fLong = entry.fLong;
    inputRecord.fLat = entry.fLat;
    ResetCase();
    BtnpaiClick();
    RemoveUnsavedChart(i);
}

void TFrmMain::RemoveUnsavedChart(int i) {
    if (i < 0 || i >= static_cast<int>(unsavedCharts.size())) return;
    unsavedCharts.erase(unsavedCharts.begin() + i);
    const QList<QAction*> items = MenuForget->actions();
    for (int j = i; j + 1 < items.size(); ++j) items[j]->setText(items[j + 1]->text());
    if (items.isEmpty()) return;
    // The last item may be the one whose click runs this: it leaves the menu now and goes later.
    MenuForget->removeAction(items.back());
    items.back()->deleteLater();
}
