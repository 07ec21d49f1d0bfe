// Star search, palace flashing and the birth-hour shift of the cast chart.
#include "chart/ChartEngine.h"

void MTeravEx::ShiftBirthHours(TMlInfo* out, int hours) const {
    MYiDateEx calendar;
    out->bLunar = person.bLunar;
    TYiDate entered = enteredDate;
    // Five seconds keep a whole minute from falling back by rounding.
    double jd = calendar.DateToJd(&entered) + 5.0 / 86400.0 + hours / 24.0;
    TYiDate d{};
    MYiDateEx::JdToDate(jd, &d);
    if (out->bLunar) {
        TYiDate lunar{};
        out->bLeap = calendar.SolarToLunar(&d, &lunar) ? 1 : 0;
        d = lunar;
    } else {
        out->bLeap = 0;
    }
    out->date[0] = d.year;
    out->date[1] = d.month;
    out->date[2] = d.day;
    out->date[3] = d.hour;
    out->date[4] = d.minute;
}
