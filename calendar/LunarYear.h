#pragma once
// Lunar-year layout (LunarCalc, CalendarBase): new moons and solar terms by era (mean historical tables, corrected
// low-precision formulas, full series), month numbering and leap months; era names.

#include <cstdint>
#include <limits>
#include <string>

#include "calendar/Ephemeris.h"

// The packed correction digits (generated, CorrectionDigits.cpp).
namespace lunar_data {
extern const char* const NewMoonCorrPacked;
extern const char* const TermCorrPacked;
}  // namespace lunar_data

enum class TEventKind { Term, NewMoon };  // 气 / 朔

class LunarCalc {
 public:
  // Expanded correction digits, shared by every object of the process.
  const std::string* newMoonCorr = nullptr;
  const std::string* termCorr = nullptr;
  // The year laid out last.
  int32_t leapIndex = 0;          // 1..13 in monthNo, 0 = none
  int32_t monthNo[14] = {};
  int32_t termDay[25] = {};       // [0] the winter solstice on or before the day
  int32_t newMoonDay[15] = {};    // [0] the new moon on or before termDay[0]
  int32_t monthDays[14] = {};

  static constexpr int NewMoonCorrLength = 16598;
  static constexpr int TermCorrLength = 7567;

  // Day number of the event of the given kind nearest day number d.
  int32_t TermOrNewMoonDay(double d, TEventKind kind) const;
  static double TermHigh(double W);
  static double NewMoonHigh(double W);
  static double TermLow(double W);
  static double NewMoonLow(double W);
  static std::string ExpandCorrections(const std::string& packed);
  // Points the object at the process-wide expansions (made on first use).
  void LoadCorrections();
  void LayoutLunarYear(double d);
  // The solstice grid value of the year fields (NaN before the first layout): while it stays the same,
  // so do the fields.
  double LaidOutYear() const { return laidOutW_; }

 private:
  // The year fields for the solstice grid value W, computed afresh.
  void computeLayout(double W);
  // True when the corrections are the process-wide ones, so kept results apply to this object.
  bool usesSharedCorrections() const;
  // The layout depends on the solstice grid value W alone: the one held is reused for the same W.
  double laidOutW_ = std::numeric_limits<double>::quiet_NaN();
  double probeW_ = std::numeric_limits<double>::quiet_NaN();  // last W probed against its solstice day
  int32_t probeDay_ = 0;
};

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);

// Era names of a year from the era table.
class CalendarBase {
 public:
  struct TEraRow {
    int16_t start;
    int16_t years;
    int16_t offset;
    const char* dynasty;
    const char* title;
    const char* personal;
    const char* era;
  };
  static const TEraRow EraTable[];
  static const int EraTableSize;

  // "[dynasty] title personal era<n>年" for each row in force, joined by "；"; empty if none.
  static std::string EraNames(int year);
};
