/*
 * Small helpers of MYiDateEx: the error text for a lunar date with no Gregorian match, a combined
 * stem and branch index, Chinese numerals and decimal rounding.
 */
#include "calendar/Yidateex.h"

#include <cmath>

const char* const MYiDateEx::NoSuchLunarDate = "不存在这个农历日期，无法转换到公历！";

// The stem plus ten times half the stem-to-branch distance modulo 12; e.g. stem 2, branch 4: d =
// -2 + 12 = 10, so 2 + 10 * 5 = 52.
int MYiDateEx::GanZhiOf(int stem, int branch) {
  int d = stem - branch;
  if (d < 0) d += 12;
  return stem + 10 * (d / 2);
}

// 1 to 30 come out in day style (十一, 廿三); any other n is spelled digit by digit with ○ for zero,
// e.g. 1984 gives 一九八四, 0 gives ○○○○ and -5 gives 前五.
std::string MYiDateEx::ChineseNumber(int n) {
  static const char* const digit[10] = {"○", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string s;
  if (n >= 1 && n <= 9) return digit[n];
  if (n == 10) return "十";
  if (n >= 11 && n <= 19) return std::string("十") + digit[n % 10];
  if (n == 20) return "二十";
  if (n >= 21 && n <= 29) return std::string("廿") + digit[n % 10];
  if (n == 30) return "三十";
  int width;
  if (n < 0) {
    s = "前";
    n = -n;
    width = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
  } else {
    width = (n >= 31 && n <= 99) ? 2 : (n >= 100 && n <= 999) ? 3 : 4;
  }
  std::string digits;
  for (int i = 0; i < width || n > 0; ++i) {
    digits.insert(0, digit[n % 10]);
    n /= 10;
  }
  return s + digits;
}

// Ties round down: at n = 0, 2.5 gives 2 and -2.5 gives -3.
double MYiDateEx::RoundTo(double x, int n) {
  const double p = std::pow(10.0, n);
  const double y = x * p;
  const double c = std::ceil(y), f = std::floor(y);
  return (c - y >= y - f) ? f / p : c / p;
}
