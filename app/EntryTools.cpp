// The main window's side of the entry tools: the perpetual calendar window, opened at the input panel's
// moment, whose 本命盘 fills the panel and casts.
#include "app/MainWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QCheckBox>

#include "entry/PerpetualCalendar.h"
#include "platform/QtText.h"
#include "platform/Text.h"

void TFrmMain::mnuT_wnlClick() {
    if (!FrmWnl) {
        FrmWnl = new TFrmWnl;
        FrmWnl->onCast = [w = QPointer<TFrmMain>(this)](const std::string& yearText, const TYiDate& d) {
            if (w) w->CastFromCalendar(yearText, d);
        };
    }
    int year = text::toDecimalDef(ss(EdtYear->text()), 0);
    if (!MCalendarMonth::ValidShownYear(year)) year = ShownYear(UpYear->position());
    const TYiDate shown{static_cast<int16_t>(year), static_cast<int16_t>(CboM->currentIndex() + 1),
                        static_cast<int16_t>(CboD->currentIndex() + 1), static_cast<int16_t>(CboH->currentIndex()),
                        static_cast<int16_t>(CboMinute->currentIndex())};
    FrmWnl->ShowDate(&shown);
    FrmWnl->show();
    FrmWnl->raise();
    FrmWnl->activateWindow();
}

void TFrmMain::CastFromCalendar(const std::string& yearText, const TYiDate& d) {
    EdtYear->setText(qs(yearText));
    CboM->setCurrentIndex(d.month - 1);
    CboD->setCurrentIndex(d.day - 1);
    CboH->setCurrentIndex(d.hour);
    CboMinute->setCurrentIndex(d.minute);
    RdoGong->setChecked(true);
    RdoNong->setChecked(false);
    ChkRun->setChecked(false);
    BtnpaiClick();
}
