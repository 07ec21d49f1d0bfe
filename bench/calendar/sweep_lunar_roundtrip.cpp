// Full-range round-trip sweep of the calendar object: every day from -4712-01-01 to 9999-12-31 goes solar ->
// lunar -> solar. A day must come back as itself, or, where its lunar date names two days, as the first of
// them. Prints the counts; exits non-zero on any other result. Too long for a unit test (minutes of work).
//
//   sweep_lunar_roundtrip [threads] [from-year] [to-year]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "calendar/CalendarDate.h"

using eph::TJdRecord;

namespace {

struct Tally {
  long days = 0;
  long twoDays = 0;          // later days of a lunar date that names two: each came back as the first
  std::map<int, long> twoDaysByYear;
  long noDay = 0;    // faults: no solar day found
  long laterDay = 0; // faults: a later day with the same lunar date instead of the first
  std::vector<std::string> faults;
};

TYiDate dateOfJd(long jd) {
  TYiDate d;
  TJdRecord::ToYiDate(jd, &d);
  return d;
}

std::string show(const TYiDate& d, bool leap = false) {
  return std::to_string(d.year) + "-" + (leap ? "闰" : "") + std::to_string(d.month) + "-" + std::to_string(d.day);
}

long long keyOf(const TYiDate& l, bool leap) {
  return (((static_cast<long long>(l.year) + 10000) * 16 + l.month) * 64 + l.day) * 2 + (leap ? 1 : 0);
}

// Days [from, to); the first day of each lunar date is looked for from a lead-in before `from`.
void sweep(long from, long to, long rangeStart, Tally& t) {
  constexpr long kLeadIn = 900;  // longer than any lunar year
  MYiDateEx cal;
  std::unordered_map<long long, long> first;
  for (long jd = std::max(rangeStart, from - kLeadIn); jd < to; ++jd) {
    if (jd % 1000 == 0)
      std::erase_if(first, [jd](const auto& e) { return e.second < jd - 2 * kLeadIn; });
    const TYiDate solar = dateOfJd(jd);
    TYiDate lunar;
    const bool leap = cal.SolarToLunar(&solar, &lunar);
    const long firstJd = first.try_emplace(keyOf(lunar, leap), jd).first->second;
    if (jd < from) continue;
    ++t.days;
    TYiDate back;
    std::string err;
    const bool ok = cal.LunarToSolar(&lunar, &back, leap, err);
    const TYiDate want = dateOfJd(firstJd);
    if (ok && back == want) {
      if (firstJd != jd) {
        ++t.twoDays;
        ++t.twoDaysByYear[solar.year];
      }
      continue;
    }
    if (!ok)
      ++t.noDay;
    else if (back.year > want.year || (back.year == want.year && (back.month > want.month ||
                                                                 (back.month == want.month && back.day > want.day))))
      ++t.laterDay;
    if (t.faults.size() < 50)
      t.faults.push_back(show(solar) + " -> " + show(lunar, leap) + " -> " + (ok ? show(back) : "none") +
                         ", first " + show(want));
    else
      t.faults.push_back("");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const int fromYear = argc > 2 ? std::atoi(argv[2]) : -4712;
  const int toYear = argc > 3 ? std::atoi(argv[3]) : 9999;
  const long start = long(TJdRecord::JulianDay(fromYear, 1, 1.5));
  const long end = long(TJdRecord::JulianDay(toYear, 12, 31.5)) + 1;

  std::vector<Tally> tallies(threads);
  std::vector<std::thread> pool;
  const long chunk = (end - start + threads - 1) / threads;
  for (int i = 0; i < threads; ++i) {
    const long a = start + i * chunk, b = std::min(end, a + chunk);
    pool.emplace_back([a, b, start, &t = tallies[i]] { sweep(a, b, start, t); });
  }
  for (auto& th : pool) th.join();

  Tally all;
  for (auto& t : tallies) {
    all.days += t.days;
    all.twoDays += t.twoDays;
    all.noDay += t.noDay;
    all.laterDay += t.laterDay;
    for (auto& [y, n] : t.twoDaysByYear) all.twoDaysByYear[y] += n;
    all.faults.insert(all.faults.end(), t.faults.begin(), t.faults.end());
  }
  std::printf("days %ld (%d..%d)\n", all.days, fromYear, toYear);
  std::printf("round trip to itself: %ld\n", all.days - all.twoDays - long(all.faults.size()));
  std::printf("second day of a lunar date that names two, given the first: %ld\n", all.twoDays);
  // Ranges of solar years where those second days lie.
  int runFrom = 0, runTo = 0;
  long runCount = 0;
  auto flush = [&] {
    if (runCount) std::printf("  %d..%d: %ld\n", runFrom, runTo, runCount);
  };
  for (auto& [y, n] : all.twoDaysByYear) {
    if (runCount && y <= runTo + 1) {
      runTo = y;
      runCount += n;
      continue;
    }
    flush();
    runFrom = runTo = y;
    runCount = n;
  }
  flush();
  std::printf("faults: %zu (no solar day %ld, a later day %ld)\n", all.faults.size(), all.noDay, all.laterDay);
  for (const auto& f : all.faults)
    if (!f.empty()) std::printf("  %s\n", f.c_str());
  return all.faults.empty() ? 0 : 1;
}
