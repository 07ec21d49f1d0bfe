/*
 * Finds the days of solar terms and new moons and lays out a lunar year from one winter solstice
 * to the next. TermOrNewMoonDay chooses its method by era: the full ephemeris before the mean
 * tables and from 1960, historical mean-rate tables after that start, and between the tables and
 * 1960 low-precision formulas nudged by a per-event correction digit. LayoutLunarYear finds the
 * solstice on or before a day and fills termDay, newMoonDay, monthDays, leapIndex and monthNo.
 * When an object uses the shared correction strings, solstice days and layouts go through the
 * process-wide cache. Until LoadCorrections runs, every correction digit counts as zero.
 */
#include "calendar/LunarYear.h"

#include <cmath>
#include <cstring>

#include "calendar/CalendarCache.h"

#include "platform/Text.h"

using namespace eph;

namespace {

// {epoch JD, mean lunation} pairs of the historical calendars, then the closing JD.
const double NewMoonMeanTable[23] = {
    1457698.231017, 29.53067166, 1546082.512234, 29.53085106, 1640640.7353, 29.5306,
    1642472.151543, 29.53085439, 1683430.5093, 29.53086148, 1752148.041079, 29.53085097,
    1807665.420323, 29.53059851, 1883618.1141, 29.5306, 1907360.7047, 29.5306,
    1936596.2249, 29.5306, 1939135.6753, 29.5306, 1947168};

// {epoch JD, mean interval between solar terms} pairs, then the closing JD.
const double TermMeanTable[71] = {
    1640650.479938, 15.218425, 1642476.703182, 15.21874996, 1683430.515601, 15.218750011,
    1752157.640664, 15.218749978, 1807675.003759, 15.218620279, 1883627.765182, 15.218612292,
    1907369.1281, 15.218449176, 1936603.140413, 15.218425, 1939145.52418, 15.218466998,
    1947180.7983, 15.218524844, 1964362.041824, 15.218533526, 1987372.340971, 15.218513908,
    1999653.819126, 15.218530782, 2007445.469786, 15.218535181, 2021324.917146, 15.218526248,
    2047257.232342, 15.218519654, 2070282.898213, 15.218425, 2073204.87285, 15.218515221,
    2080144.500926, 15.218530782, 2086703.688963, 15.218523776, 2110033.182763, 15.218425,
    2111190.300888, 15.218425, 2113731.271005, 15.218515671, 2120670.840263, 15.218425,
    2123973.309063, 15.218425, 2125068.997336, 15.218477932, 2136026.312633, 15.218472436,
    2156099.495538, 15.218425, 2159021.324663, 15.218425, 2162308.575254, 15.218461742,
    2178485.706538, 15.218425, 2178759.662849, 15.218445786, 2185334.0208, 15.218425,
    2187525.481425, 15.218425, 2188621.191481, 15.218437494, 2322147.76};

constexpr double ModernFrom = 2436935;  // 1960-01-01 12:00: the full method from here on

// Month number of a build index (0 = the month holding the winter solstice, 建子).
const int MonthNumberTable[12] = {11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

// The search resumes after the inserted text, so it is never rescanned: ReplaceAll("aa", "a",
// "aa") gives "aaaa". An empty pattern returns an unchanged copy instead of looping forever.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  std::string r = text;
  if (what.empty()) return r;
  for (std::string::size_type p = r.find(what); p != std::string::npos; p = r.find(what, p + with.size()))
    r.replace(p, what.size(), with);
  return r;
}

// Expands a packed correction string into one digit per slot. Letters stand for fixed digit
// groups, and A..F stand for runs of 60 down to 10 zeros.
std::string LunarCalc::ExpandCorrections(const std::string& packed) {
  static const char* const rows[][2] = {
      {"J", "00"},         {"I", "000"},        {"H", "0000"},        {"G", "00000"},        {"t", "02"},
      {"s", "002"},        {"r", "0002"},       {"q", "00002"},       {"p", "000002"},       {"o", "0000002"},
      {"n", "00000002"},   {"m", "000000002"},  {"l", "0000000002"},  {"k", "01"},           {"j", "0101"},
      {"i", "001"},        {"h", "001001"},     {"g", "0001"},        {"f", "00001"},        {"e", "000001"},
      {"d", "0000001"},    {"c", "00000001"},   {"b", "000000001"},   {"a", "0000000001"},
  };
  std::string s = packed;
  // Each replacement holds only digits, so no pass creates a letter that a later pass would
  // expand.
  for (const auto& row : rows) s = ReplaceAll(s, row[0], row[1]);
  s = ReplaceAll(s, "A", std::string(60, '0'));
  s = ReplaceAll(s, "B", std::string(50, '0'));
  s = ReplaceAll(s, "C", std::string(40, '0'));
  s = ReplaceAll(s, "D", std::string(30, '0'));
  s = ReplaceAll(s, "E", std::string(20, '0'));
  s = ReplaceAll(s, "F", std::string(10, '0'));
  return s;
}

namespace {
// The digits are the same for every object: expand once per process.
const std::string& sharedNewMoonCorr() {
  // A function-local static is built once, and its initialisation is thread-safe under C++11 and
  // later.
  static const std::string s = LunarCalc::ExpandCorrections(lunar_data::NewMoonCorrPacked);
  return s;
}
const std::string& sharedTermCorr() {
  static const std::string s = LunarCalc::ExpandCorrections(lunar_data::TermCorrPacked);
  return s;
}
}  // namespace

void LunarCalc::LoadCorrections() {
  newMoonCorr = &sharedNewMoonCorr();
  termCorr = &sharedTermCorr();
}

// The test compares addresses, so an object holding any other correction strings bypasses the
// shared cache.
bool LunarCalc::usesSharedCorrections() const {
  return newMoonCorr == &sharedNewMoonCorr() && termCorr == &sharedTermCorr();
}

// Returns days from J2000 in Beijing time: it adds 1/3 day (8 h) and subtracts a parabolic Delta T
// estimate of 32(t+1.8)² − 20 seconds.
double LunarCalc::NewMoonLow(double W) {
  const double v = 7771.37714500204;
  double t = (W + 1.08472) / v;
  t -= (-0.0000331 * t * t + 0.10976 * std::cos(0.785 + 8328.6914 * t) + 0.02224 * std::cos(0.187 + 7214.0629 * t) -
        0.03342 * std::cos(4.669 + 628.3076 * t)) /
           v +
       (32 * (t + 1.8) * (t + 1.8) - 20) / 86400 / 36525;
  return t * 36525 + 1.0 / 3;
}

// L is the Sun's longitude in units of 1e-7 rad; the last step corrects t by the remaining angle
// error.
double LunarCalc::TermLow(double W) {
  const double v = 628.3319653318;
  double t = (W - 4.895062166) / v;
  t -= (53 * t * t + 334116 * std::cos(4.67 + 628.307585 * t) + 2061 * std::cos(2.678 + 628.3076 * t) * t) / v * 1e-7;
  const double L = 48950621.66 + 6283319653.318 * t + 53 * t * t + 334166 * std::cos(4.669257 + 628.307585 * t) +
                   3489 * std::cos(4.6261 + 1256.61517 * t) + 2060.6 * std::cos(2.67823 + 628.307585 * t) * t - 994 -
                   834 * std::sin(2.1824 - 33.75705 * t);
  t -= (32 * (t + 1.8) * (t + 1.8) - 20) / 86400 / 36525 + (L * 1e-7 - W) / 628.332;
  return t * 36525 + 1.0 / 3;
}

// The low-precision moment is converted from dynamical time to Beijing time. Only when it lies
// within 20 minutes of midnight, where the day could change, is the full solver run again.
double LunarCalc::TermHigh(double W) {
  double t = SolveSunLongitudeLow(W) * 36525;
  t = t - DeltaTDays(t) + 8.0 / 24;
  const double s = (t + 0.5 - std::floor(t + 0.5)) * 86400;
  if (s < 1200 || s > 86400 - 1200) t = SolveSunLongitude(W) * 36525 - DeltaTDays(t) + 8.0 / 24;
  return t;
}

// The same as TermHigh for new moons, with a 30-minute margin around midnight.
double LunarCalc::NewMoonHigh(double W) {
  double t = SolveElongationLow(W) * 36525;
  t = t - DeltaTDays(t) + 8.0 / 24;
  const double s = (t + 0.5 - std::floor(t + 0.5)) * 86400;
  if (s < 1800 || s > 86400 - 1800) t = SolveElongation(W) * 36525 - DeltaTDays(t) + 8.0 / 24;
  return t;
}

// d is in days from J2000, and the result is the day number of the event. pc is about half the
// mean spacing (7 of 15.2 days, 14 of 29.5), so flooring jd + pc picks the event whose mean moment
// lies nearest d.
int32_t LunarCalc::TermOrNewMoonDay(double d, TEventKind kind) const {
  const double jd = d + 2451545;
  const bool term = kind == TEventKind::Term;
  const double* table = term ? TermMeanTable : NewMoonMeanTable;
  const int pairs = term ? 35 : 11;
  const double pc = term ? 7 : 14;
  // f1 and f2 are the first epoch and the closing JD of the mean table, each moved back by pc.
  const double f1 = table[0] - pc, f2 = table[2 * pairs] - pc;

  if (jd < f1 || jd >= ModernFrom) {
    if (term) {
      const double k = std::floor((jd + pc - 2451259) / 365.2422 * 24);
      return FloorInt(TermHigh(k * Pi / 12) + 0.5);
    }
    const double k = std::floor((jd + pc - 2451551) / 29.5306);
    return FloorInt(NewMoonHigh(k * 2 * Pi) + 0.5);
  }
  if (jd < f2) {
    int i = 0;
    while (i < pairs - 1 && table[2 * (i + 1)] <= jd + pc) ++i;
    const double epoch = table[2 * i], step = table[2 * i + 1];
    // The last mean event on or before jd + pc, counted from that epoch and rounded to a whole JD.
    double D = epoch + step * std::floor((jd + pc - epoch) / step);
    D = std::floor(D + 0.5);
    if (D == 1683460) D = 1683461;
    return static_cast<int32_t>(D - 2451545);
  }
  // Low-precision formula moved by the stored digit of its slot.
  double D;
  int64_t slot;
  const std::string* corr;
  if (term) {
    const double k = std::floor((jd + pc - 2451259) / 365.2422 * 24);
    D = std::floor(TermLow(k * Pi / 12) + 0.5);
    // The slot counts mean events since f2, so each event has its own correction digit.
    slot = static_cast<int64_t>(std::floor((jd - f2) / 365.2422 * 24));
    corr = termCorr;
  } else {
    const double k = std::floor((jd + pc - 2451551) / 29.5306);
    D = std::floor(NewMoonLow(k * 2 * Pi) + 0.5);
    slot = static_cast<int64_t>(std::floor((jd - f2) / 29.5306));
    corr = newMoonCorr;
  }
  // A position outside the string (none in the range used) counts as no correction.
  const char digit = (corr && slot >= 0 && slot < static_cast<int64_t>(corr->size())) ? (*corr)[slot] : '0';
  // Digit '1' moves the day one later and '2' one earlier; any other digit leaves it unchanged.
  if (digit == '1') D += 1;
  else if (digit == '2') D -= 1;
  return static_cast<int32_t>(D);
}

void LunarCalc::LayoutLunarYear(double d) {
  // The mean solstice nearest d: adding 183 before flooring rounds to the nearest whole number of
  // mean years from day 355. Example, d = 0: floor(-172/365.2422) = -1, so W = -10.24.
  double W = std::floor((d - 355 + 183) / 365.2422) * 365.2422 + 355;
  const bool shared = usesSharedCorrections();
  if (W != probeW_) {  // never equal while unset (NaN)
    probeW_ = W;
    if (!shared || !calendar_cache::FindSolsticeDay(W, &probeDay_)) {
      probeDay_ = TermOrNewMoonDay(W, TEventKind::Term);
      if (shared) calendar_cache::KeepSolsticeDay(W, probeDay_);
    }
  }
  // When the solstice falls after d, the layout steps back a mean year so that it begins at the
  // solstice on or before d.
  if (probeDay_ > d) W -= 365.2422;
  // Everything below depends on W alone, so a layout already held for this W is reused.
  if (W == laidOutW_) return;

  calendar_cache::TYearLayout kept;
  if (shared && calendar_cache::FindLayout(W, &kept)) {
    leapIndex = kept.leapIndex;
    std::memcpy(monthNo, kept.monthNo, sizeof monthNo);
    std::memcpy(termDay, kept.termDay, sizeof termDay);
    std::memcpy(newMoonDay, kept.newMoonDay, sizeof newMoonDay);
    std::memcpy(monthDays, kept.monthDays, sizeof monthDays);
    laidOutW_ = W;
    return;
  }
  computeLayout(W);
  // Objects with their own corrections never write into the shared cache.
  if (!shared) return;
  kept.leapIndex = leapIndex;
  std::memcpy(kept.monthNo, monthNo, sizeof monthNo);
  std::memcpy(kept.termDay, termDay, sizeof termDay);
  std::memcpy(kept.newMoonDay, newMoonDay, sizeof newMoonDay);
  std::memcpy(kept.monthDays, monthDays, sizeof monthDays);
  calendar_cache::KeepLayout(W, kept);
}

void LunarCalc::computeLayout(double W) {
  // termDay[0] is the solstice and termDay[24] the next one; each mean half-month guess is snapped
  // to its actual day.
  for (int i = 0; i < 25; ++i) termDay[i] = TermOrNewMoonDay(W + 15.2184 * i, TEventKind::Term);
  // Steps back when needed so that newMoonDay[0] starts the month holding the solstice. Fifteen
  // new moons then bound 14 months.
  double w = TermOrNewMoonDay(termDay[0], TEventKind::NewMoon);
  if (w > termDay[0]) w -= 29.53;
  for (int i = 0; i < 15; ++i) newMoonDay[i] = TermOrNewMoonDay(w + 29.5306 * i, TEventKind::NewMoon);

  leapIndex = 0;
  int b[14];
  for (int i = 0; i < 14; ++i) {
    monthDays[i] = newMoonDay[i + 1] - newMoonDay[i];
    b[i] = i;
  }
  laidOutW_ = W;

  // Adding 190 days to the solstice lands in the following year, so YY is the year whose months
  // the layout mostly covers.
  const int YY = FloorInt((termDay[0] + 190) / 365.2422) + 2000;
  if (YY >= -721 && YY <= -104) {
    // Year starts of the three ancient calendars, for YY - 1, YY, YY + 1.
    int start[3], q[3], o[3];
    bool has[3];
    for (int j = 0; j < 3; ++j) {
      const int y = YY - 1 + j;
      // A year before -721 has no start date and is never matched.
      has[j] = y >= -721;
      if (y >= -220) {
        start[j] = TermOrNewMoonDay(std::floor((y + 220) * 12.369 + 0.866) * 29.5306 - 810904, TEventKind::NewMoon);
        q[j] = 10;
        o[j] = 11;
      } else if (y >= -479) {
        start[j] = TermOrNewMoonDay(std::floor((y + 479) * 12.368422 + 0.5) * 29.5306 - 905462, TEventKind::NewMoon);
        q[j] = 13;
        o[j] = 2;
      } else if (y >= -721) {
        start[j] = TermOrNewMoonDay(std::floor((y + 721) * 12.368422 + 0.342) * 29.5306 - 993847, TEventKind::NewMoon);
        q[j] = 13;
        o[j] = 2;
      }
    }
    for (int i = 0; i < 14; ++i) {
      int j = 2;
      while (j >= 0 && !(has[j] && start[j] <= newMoonDay[i])) --j;
      if (j < 0) {  // cannot happen in this range; keep the solstice numbering
        monthNo[i] = MonthNumberTable[i % 12];
        continue;
      }
      // f counts whole months since the year start, with 15 days of rounding. Months 0..11 are
      // numbered through offset o, and any later one gets q.
      const int f = FloorInt((newMoonDay[i] - start[j] + 15) / 29.5306);
      monthNo[i] = f < 12 ? MonthNumberTable[text::floorMod(f + o[j], 12)] : q[j];
    }
    return;
  }

  // Thirteen new moons between the two solstices mean one month is leap.
  if (newMoonDay[13] <= termDay[24]) {
    int i = 1;
    while (i <= 12 && termDay[2 * i] < newMoonDay[i + 1]) ++i;
    leapIndex = i;  // 13 when every month holds its principal term
    for (int j = i; j < 14; ++j) b[j] -= 1;
  }

  for (int i = 0; i < 14; ++i) {
    const int Dm = newMoonDay[i] + 2451545;
    int no = MonthNumberTable[text::floorMod(b[i], 12)];
    if ((Dm >= 1724360 && Dm <= 1729794) || (Dm >= 1807724 && Dm <= 1808699))
      no = MonthNumberTable[text::floorMod(b[i] + 1, 12)];  // 王莽 and 景初: 建丑 years
    else if (Dm >= 1999349 && Dm <= 1999467)
      no = MonthNumberTable[text::floorMod(b[i] + 2, 12)];  // 762: 建子
    else if (Dm >= 1973067 && Dm <= 1977052 && text::floorMod(b[i], 12) == 0)
      no = 1;  // 武周: 建子 month is 正月
    // The last month of each of the two 建丑 spans is forced to 12.
    if (Dm == 1729794 || Dm == 1808699) no = 12;
    monthNo[i] = no;
  }
}

// Joins every era whose span holds year, separated by "；", as "[dynasty] title personal era" plus
// the year of that era. Example: start 100, offset 0, year 102 gives 3年. The result is empty when
// no era matches.
std::string CalendarBase::EraNames(int year) {
  std::string s;
  for (int i = 0; i < EraTableSize; ++i) {
    const TEraRow& r = EraTable[i];
    if (r.start > year || year >= r.start + r.years) continue;
    if (!s.empty()) s += "；";
    s += "[";
    s += r.dynasty;
    s += "] ";
    s += r.title;
    s += " ";
    s += r.personal;
    s += " ";
    s += r.era;
    s += std::to_string(year - r.start + r.offset + 1);
    s += "年";
  }
  return s;
}
