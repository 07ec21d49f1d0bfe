#pragma once
// Angle constants of the calendar. Pi is deliberately the nine-digit value: every
// stored correction digit and every historical day boundary was fixed with it.

namespace eph {

inline constexpr double Pi = 3.14159265;
inline constexpr double ArcsecPerRad = 648000.0 / Pi;
inline constexpr double TwoPi = 2.0 * Pi;

}  // namespace eph
