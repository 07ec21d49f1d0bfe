// Solar-term moments and lunar-year layouts kept for the life of the process, so casts, a feature
// search over many cases and a script's calendar calls do not solve the same year twice. Each entry
// holds exactly what the computation gave, so a kept result is bit-identical to a fresh one. The
// stores are bounded (emptied when full) and locked, so a worker thread may cast beside the UI.
#pragma once

#include <cstdint>

namespace calendar_cache {

// On by default. Off, every result is computed afresh (the comparison test, the benchmark).
void SetEnabled(bool on);
bool Enabled();
// Forgets everything kept.
void Clear();

// The layout of the lunar year on the solstice grid value W (LunarCalc's year fields).
struct TYearLayout {
  int32_t leapIndex = 0;
  int32_t monthNo[14] = {};
  int32_t termDay[25] = {};
  int32_t newMoonDay[15] = {};
  int32_t monthDays[14] = {};
};
bool FindLayout(double W, TYearLayout* out);
void KeepLayout(double W, const TYearLayout& layout);

// The day number of the solstice nearest the grid value W.
bool FindSolsticeDay(double W, int32_t* day);
void KeepSolsticeDay(double W, int32_t day);

// The Julian day of the solar term at the cumulative solar longitude W.
bool FindTermMoment(double W, double* jd);
void KeepTermMoment(double W, double jd);

}  // namespace calendar_cache
