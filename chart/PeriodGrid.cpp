// The period grid of MTeravEx: five levels (decades, years, lunar months, days, 时辰) built from the
// selected cells, the choice of a flow time by date, by the clock or by a click, and its drawing on
// the flow-time picker's picture. Times are Julian days of clock time; a lunar day starts at 23:00.
#include <algorithm>

#include "chart/ChartEngine.h"
#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace cn = chart_names;
using text::floorMod;

namespace {

const double kHour = 1.0 / 24.0;
const double kSecond = 1.0 / 86400.0;

std::string LunarMonthLabel(int month, bool leap) {
    return std::string(leap ? "闰" : "") + (month == 1 ? std::string("正") : MYiDateEx::ChineseNumber(month)) + "月";
}

std::string LunarDayLabel(int day) { return (day <= 10 ? "初" : "") + MYiDateEx::ChineseNumber(day) + "日"; }

// A civil day is counted by the Julian day number of its noon.
int32_t DayNumber(MYiDateEx& calendar, const TYiDate& date) {
    TYiDate noon{date.year, date.month, date.day, 12, 0};
    return eph::FloorInt(calendar.DateToJd(&noon));
}

// The calendar's lunar date of a civil day.
struct TDayLabel {
    TYiDate lunar{};
    bool leap = false;
    int monthDays = 0;  // the length of its month by the year layout of that day
};

TDayLabel DayLabel(MYiDateEx& calendar, int32_t day) {
    TDayLabel label;
    TYiDate solar{};
    MYiDateEx::JdToDate(day, &solar);
    int16_t days = 0;
    label.leap = calendar.SolarToLunarEx(&solar, &label.lunar, &days);
    label.monthDays = days;
    return label;
}

// Whether the day `days` days after `from` lies in from's month: the same year, month and leap flag, and
// its day counted on from from's. (Some historical years have two months of one label in a row.)
bool SameMonth(const TDayLabel& from, const TDayLabel& later, int days) {
    return later.lunar.year == from.lunar.year && later.lunar.month == from.lunar.month && later.leap == from.leap &&
           later.lunar.day == from.lunar.day + days;
}

// The first day after `first` that the calendar puts in another month, or `limit` when none comes before it.
// A label holds for a whole month of a year layout, and a day's number fixes the first day of its month,
// so when the month's last day by the layout still carries the month on, every day before it does too.
// Elsewhere (where a new layout numbers the month otherwise, as where the ancient calendars begin or months
// were renumbered) the days are read one by one.
int32_t NextMonthDay(MYiDateEx& calendar, int32_t first, int32_t limit) {
    int32_t day = first;
    TDayLabel at = DayLabel(calendar, day);
    while (day < limit) {
        const int32_t last = std::clamp(day + at.monthDays - at.lunar.day, day, limit);
        if (last > day) {
            const TDayLabel end = DayLabel(calendar, last);
            if (SameMonth(at, end, last - day)) {
                day = last;
                at = end;
                continue;
            }
            for (; day < last; ++day) {
                const TDayLabel next = DayLabel(calendar, day + 1);
                if (!SameMonth(at, next, 1)) return day + 1;
                at = next;
            }
            return last;
        }
        const TDayLabel next = DayLabel(calendar, day + 1);
        if (!SameMonth(at, next, 1)) return day + 1;
        ++day;
        at = next;
    }
    return limit;
}

}  // namespace

bool MTeravEx::LunarDateOfMoment(TYiDate* solar, TYiDate* lunar) {
    if (solar->hour == 23) calendar.NextDay(solar);
    return calendar.SolarToLunar(solar, lunar);
}

void MTeravEx::PillarsOfMoment(const TYiDate& date, int* dayCycle, int* hourCycle) {
    TYiDate d = date;
    chart_rules::DayHourCycles(calendar.DayGanZhi(&d), date.hour, options.zishi, dayCycle, hourCycle);
}

void MTeravEx::BuildPeriodGrid() {
    const int r = rebuildFrom;
    auto finish = [&](int level, int count) {
        SetLevelCount(&periodGrid[level], count);
        gridRows[level].selected = 0;
        gridRows[level].firstVisible = 0;
    };
    auto selectedCell = [&](int level) -> const TPeriodCell& {
        int i = std::clamp<int>(gridRows[level].selected, 0, 34);
        return periodGrid[level].cells[i];
    };

    if (r == 0) {
        const TPeriodCell& D = selectedCell(0);
        int n = std::clamp(D.endAge - D.startAge + 1, 0, 35);
        int count = 0;
        for (int i = 0; i < n; ++i) {
            TPeriodCell& c = periodGrid[1].cells[i];
            c.kind = 2;
            c.lunarYear = D.lunarYear + i;
            c.cellAge = static_cast<int16_t>(D.startAge + i);
            c.cycle = static_cast<int16_t>(floorMod(c.lunarYear + 6897, 60));
            c.label = strfmt("%d岁", c.cellAge);
            c.startJd = i == 0 ? D.startJd : LunarNewYearEve(c.lunarYear);
            c.endJd = i == n - 1 ? D.endJd : LunarNewYearEve(c.lunarYear + 1);
            // Years past the calendar's end are left out.
            if (i > 0 && c.startJd >= D.endJd) break;
            count = i + 1;
        }
        finish(1, count);
    }
    const TPeriodCell& Y = selectedCell(1);
    if (r < 2) {
        int count = 0;
        double start = Y.startJd;
        // The first day of the next year: the year's end is 23:00 of the evening before it.
        const int32_t yearEndDay = eph::FloorInt(Y.endJd + kHour + 0.5);
        while (start < Y.endJd && count < 35) {
            TPeriodCell& c = periodGrid[2].cells[count];
            c.kind = 3;
            c.startJd = start;
            MYiDateEx::JdToDate(start, &c.solarStart);
            c.leap = LunarDateOfMoment(&c.solarStart, &c.lunarStart) ? 1 : 0;
            c.label = LunarMonthLabel(c.lunarStart.month, c.leap != 0);
            // The month ends the evening before the calendar's next month begins, whatever that month's
            // number (a thirteenth month, a renumbered or a repeated one), and with the year at the latest.
            const int32_t next = NextMonthDay(calendar, DayNumber(calendar, c.solarStart), yearEndDay);
            c.endJd = Y.endJd;
            if (next < yearEndDay) {
                TYiDate nextDay{};
                MYiDateEx::JdToDate(next, &nextDay);
                nextDay.hour = nextDay.minute = 0;
                c.endJd = std::min(calendar.DateToJd(&nextDay) - kHour, Y.endJd);
            }
            ++count;
            if (c.endJd <= start) break;
            start = c.endJd;
        }
        finish(2, count);
    }
    if (r < 3) {
        const TPeriodCell& M = selectedCell(2);
        int count = 0;
        double start = M.startJd;
        while (count < 35) {
            TPeriodCell& c = periodGrid[3].cells[count];
            TYiDate solar{}, lunar{};
            MYiDateEx::JdToDate(start, &solar);
            if (solar.year > 9999 || (solar.year == 9999 && solar.month == 12 && solar.day == 31 && solar.hour == 23))
                break;  // the calendar ends
            bool leap = LunarDateOfMoment(&solar, &lunar);
            if (lunar.month != M.lunarStart.month || (leap ? 1 : 0) != M.leap) break;
            c.kind = 4;
            c.startJd = start;
            c.solarStart = solar;
            c.lunarStart = lunar;
            c.leap = leap ? 1 : 0;
            c.label = LunarDayLabel(lunar.day);
            if (count == 0) {
                TYiDate midnight{solar.year, solar.month, solar.day, 0, 0};
                c.endJd = calendar.DateToJd(&midnight) - kHour + 1.0;
            } else {
                c.endJd = start + 1.0;
            }
            ++count;
            // The day row ends with its month (where the next month has the same number too); whole days
            // added up may miss the month's end by a rounding.
            if (c.endJd >= M.endJd - kSecond) {
                c.endJd = M.endJd;
                break;
            }
            start = c.endJd;
        }
        finish(3, count);
    }
    if (r < 4) {
        const TPeriodCell& Dy = selectedCell(3);
        int count = 0;
        double start = Dy.startJd;
        TYiDate first{};
        MYiDateEx::JdToDate(start, &first);
        int dayCycle, pillar;
        PillarsOfMoment(first, &dayCycle, &pillar);
        while (count < 12) {
            if (count > 0 && pillar % 12 == 1) break;  // the next 子 is the next day
            TPeriodCell& c = periodGrid[4].cells[count];
            c.kind = 5;
            c.cycle = static_cast<int16_t>(pillar);
            c.label = std::string(cn::BranchNames[pillar % 12]) + "时";
            c.startJd = start;
            MYiDateEx::JdToDate(start, &c.solarStart);
            if (count == 0) {
                TYiDate base{first.year, first.month, first.day, 0, 0};
                if (first.hour == 23) calendar.NextDay(&base);
                int b = pillar % 12;
                c.endJd = calendar.DateToJd(&base) + (2 * ((b + 11) % 12) - 1) * kHour + 2 * kHour;
            } else {
                c.endJd = start + 2 * kHour;
            }
            ++count;
            if (c.endJd >= Y.endJd) break;
            start = c.endJd;
            pillar = (pillar + 1) % 60;
        }
        finish(4, count);
    }
}

bool MTeravEx::SelectCellsAt(const TYiDate* date) {
    TYiDate d = *date;
    const double t = calendar.DateToJd(&d) + kSecond;
    for (int L = 0; L < 5; ++L) {
        const TPeriodLevel& level = periodGrid[L];
        int found = -1;
        for (int i = 0; i < level.cellCount; ++i)
            if (level.cells[i].startJd <= t && t < level.cells[i].endJd) {
                found = i;
                break;
            }
        if (found < 0) return false;
        gridRows[L].selected = static_cast<int16_t>(found);
        int per = std::max<int>(level.visibleCount, 1);
        gridRows[L].firstVisible = static_cast<int16_t>(found / per * per);
        if (L < 4) {
            rebuildFrom = static_cast<uint8_t>(L);
            BuildPeriodGrid();
        }
    }
    return true;
}

bool MTeravEx::SetFlowFromGrid(const TYiDate* date) {
    TYiDate d = *date;
    const double jd = calendar.DateToJd(&d);
    if (jd < periodGrid[0].cells[0].startJd) {
        lastError = "流年时间必须在出生时间后面！";
        return false;
    }
    pickedFlowJd = jd;
    if (!SelectCellsAt(date)) {
        lastError = "流年时间越界！";
        return false;
    }
    return true;
}

void MTeravEx::SetFlowNow() {
    LocalTime now = appClock().now();
    TYiDate d{static_cast<int16_t>(now.year), static_cast<int16_t>(now.month), static_cast<int16_t>(now.day),
              static_cast<int16_t>(now.hour), static_cast<int16_t>(now.minute)};
    double jd = calendar.DateToJd(&d);
    const TPeriodCell* cells = periodGrid[0].cells;
    if (jd < cells[0].startJd || jd >= cells[11].endJd) jd = cells[0].startJd + 60 * kSecond;
    MYiDateEx::JdToDate(jd + 5 * kSecond, &d);
    SetFlowFromGrid(&d);
}

int MTeravEx::ClickPeriodGrid(int x, int y) {
    int L = -1;
    for (int i = 0; i < 5; ++i) {
        const TPeriodRow& row = gridRows[i];
        if (row.left < x && x < row.right && row.top < y && y < row.bottom) {
            L = i;
            break;
        }
    }
    if (L < 0 || gridColumns == 0) return -1;
    rebuildFrom = static_cast<uint8_t>(L);
    TPeriodRow& row = gridRows[L];
    const TPeriodLevel& level = periodGrid[L];
    const int w = std::max((row.right - row.left) / gridColumns, 1);
    const int c = ((x - row.left) / w) % gridColumns;
    int cell;
    if (level.scrolls) {
        int newFirst = -1;
        if (c == 0) newFirst = row.firstVisible - level.visibleCount;
        if (c == gridColumns - 1) newFirst = row.firstVisible + level.visibleCount;
        if (c == 0 || c == gridColumns - 1) {
            if (newFirst >= 0 && newFirst < level.cellCount) {
                row.firstVisible = static_cast<int16_t>(newFirst);
                cell = newFirst;
            } else {
                cell = row.selected;
            }
        } else {
            cell = c + row.firstVisible - 1;
        }
    } else {
        cell = c;
    }
    if (cell < 0 || cell >= level.cellCount) {
        lastError = "空白格子没有时间可以选择！";
        return 1;
    }
    row.selected = static_cast<int16_t>(cell);
    if (L < 4) BuildPeriodGrid();
    const TPeriodLevel& hours = periodGrid[4];
    const int h = gridRows[4].selected;
    if (h >= 0 && h < hours.cellCount) {
        const TPeriodCell& hc = hours.cells[h];
        double length = hc.endJd - hc.startJd;
        pickedFlowJd = hc.startJd + (length > 0 ? length / 2 : 1.0 / 16920);
        return 0;
    }
    lastError = "空白格子没有时间可以选择！";
    return 1;
}

// ---- drawing on the picker's picture ------------------------------------------------------------

void MTeravEx::DrawPeriodGrid(ICanvas* cv, int top) {
    const uint32_t black = Rgb(0, 0, 0);
    const int H = cv->TextHeight("国");
    const int width = cv->Width();
    // Rows three text lines high, or as high as a shorter picture lets the five of them be.
    const int rowHeight = std::min(3 * H, (cv->Height() - top - 1) / 5);
    cv->SetBrush({Rgb(255, 255, 255)});
    cv->SetPen({Rgb(255, 255, 255)});
    cv->Rectangle(0, 0, width, cv->Height());
    cv->SetPen({black});
    const int columns = std::max<int>(gridColumns, 1);
    const int w = width / columns;
    int y = top;
    for (int L = 0; L < 5; ++L) {
        const TPeriodLevel& level = periodGrid[L];
        TPeriodRow& row = gridRows[L];
        row.left = 0;
        row.top = y;
        row.right = width;
        row.bottom = y + rowHeight;
        cv->SetPen({black});
        cv->Line(0, row.top, width, row.top);
        const int first = level.scrolls ? row.firstVisible - 1 : row.firstVisible;
        for (int c = 0; c < columns; ++c) {
            const int x1 = c * w, x2 = (c + 1) * w;
            const int cell = first + c;
            if (cell == row.selected) cv->FillRect(x1 + 1, row.top + 1, x2, row.bottom, Rgb(192, 192, 192));
            cv->SetPen({black});
            if (c < columns - 1) cv->Line(x2, row.top, x2, row.bottom);
            if (level.scrolls && (c == 0 || c == columns - 1))
                DrawScrollArrow(cv, x1, row.top, x2, row.bottom, c != 0);
            else if (cell >= 0 && cell < level.cellCount)
                DrawPeriodCell(cv, x1, row.top, x2, row.bottom, level.cells[cell]);
        }
        y = row.bottom;
    }
    cv->SetPen({black});
    cv->Line(0, y, width, y);
    cv->Line(0, top, 0, y);
    cv->Line(width - 1, top, width - 1, y);
    cv->Changed();
}

void MTeravEx::DrawScrollArrow(ICanvas* cv, int x1, int y1, int x2, int y2, bool right) {
    const int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const int dx = (x2 - x1) / 6, dy = (y2 - y1) / 6;
    const uint32_t blue = Rgb(0, 0, 255);
    cv->SetPen({blue});
    cv->SetBrush({blue});
    if (right)
        cv->Polygon({{cx + dx, cy}, {cx - dx, cy - dy}, {cx - dx, cy + dy}});
    else
        cv->Polygon({{cx - dx, cy}, {cx + dx, cy - dy}, {cx + dx, cy + dy}});
    cv->SetPen({Rgb(0, 0, 0)});
}

void MTeravEx::DrawPeriodCell(ICanvas* cv, int x1, int y1, int x2, int y2, const TPeriodCell& c) {
    std::string second;
    switch (c.kind) {
        case 0:
        case 1:
            second = c.endAge == c.startAge ? strfmt("%d岁", c.startAge) : strfmt("%d-%d岁", c.startAge, c.endAge);
            break;
        case 2:
            second = std::string(cn::StemNames[c.cycle % 10]) + cn::BranchNames[c.cycle % 12] +
                     strfmt("%d", c.lunarYear < 1 ? c.lunarYear - 1 : c.lunarYear);
            break;
        case 3:
        case 4:
            second = strfmt("%d-%d", c.solarStart.month, c.solarStart.day);
            break;
        default:
            second = strfmt("%d点", ((c.cycle % 12 + 11) % 12 * 2 + 23) % 24);
            break;
    }
    CanvasFont f = cv->Font();
    f.color = Rgb(0, 0, 0);
    cv->SetFont(f);
    const int h = y2 - y1;
    const int th = cv->TextHeight("国");
    const std::string& first = c.kind == 2 ? strfmt("%d岁", c.cellAge) : c.label;
    int ty = y1 + (h / 2 - th) / 2;
    int ty2 = ty + h / 2;
    // In rows too low for that (the compact picker's), the first line starts just under the row's
    // line and the second follows it, a pixel lower where the row has the room.
    if (ty <= y1) {
        ty = y1 + 1;
        ty2 = ty + th + (h - 1 - 2 * th >= 1 ? 1 : 0);
    }
    cv->TextOut(x1 + (x2 - x1 - cv->TextWidth(first)) / 2, ty, first);
    cv->TextOut(x1 + (x2 - x1 - cv->TextWidth(second)) / 2, ty2, second);
}
