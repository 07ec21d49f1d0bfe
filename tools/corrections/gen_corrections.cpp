// Derives the calendar's correction digits from the historical calendar tables and writes them packed.
//
// Usage: gen_corrections MONTHS_CSV TERMS_CSV OUT_CPP [EXPECTED_DIGITS_TXT]
//
// Digit k of the new-moon string belongs to the mean lunation slot floor((J - 1947154) / 29.5306) of a
// historical first-of-month day J; digit k of the term string to the slot floor((J - 2322140.76) * 24 /
// 365.2422) of a historical solar-term day. '0' = the day the calendar's own low-precision formula gives,
// '1' = one day later, '2' = one day earlier. Any other difference cannot be stored and stops the run.
// Where the column jd_zhang1997 is filled it replaces jd (the day printed in the standard tables).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/Angles.h"
#include "calendar/LunarYear.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "gen_corrections: " << why << "\n";
  std::exit(1);
}

std::vector<long> readDays(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> head;
  {
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) head.push_back(f);
  }
  int jdCol = -1, zhangCol = -1;
  for (int i = 0; i < int(head.size()); ++i) {
    if (head[i] == "jd") jdCol = i;
    if (head[i] == "jd_zhang1997") zhangCol = i;
  }
  if (jdCol < 0 || zhangCol < 0) fail(path + ": missing jd or jd_zhang1997 column");
  std::vector<long> days;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (int(f.size()) <= jdCol) continue;
    const std::string& z = int(f.size()) > zhangCol ? f[zhangCol] : std::string();
    days.push_back(std::stol(z.empty() ? f[jdCol] : z));
  }
  return days;
}

// One digit per slot; fails on an empty or doubly filled slot and on a difference beyond one day.
template <class Low>
std::string derive(const std::vector<long>& days, int length, double origin, double slotLen, double pc, double ref,
                   double kStep, double wPerK, Low low, const char* what) {
  std::string digits(length, '?');
  for (long J : days) {
    const double slotF = std::floor((J - origin) / slotLen);
    if (slotF < 0 || slotF >= length) continue;
    const int slot = int(slotF);
    if (digits[slot] != '?') fail(std::string(what) + ": two events in slot " + std::to_string(slot));
    const double k = std::floor((J + pc - ref) / kStep);
    const double D = std::floor(low(k * wPerK) + 0.5);
    const long diff = long(J - 2451545 - D);
    if (diff == 0) digits[slot] = '0';
    else if (diff == 1) digits[slot] = '1';
    else if (diff == -1) digits[slot] = '2';
    else fail(std::string(what) + ": JD " + std::to_string(J) + " is " + std::to_string(diff) + " days from the formula");
  }
  const auto gap = digits.find('?');
  if (gap != std::string::npos) fail(std::string(what) + ": no event in slot " + std::to_string(gap));
  return digits;
}

// The shortest text of single digits and the letters of the unpacking table that expands to s.
std::string pack(const std::string& s) {
  static const std::vector<std::pair<char, std::string>> letters = {
      {'J', "00"},       {'I', "000"},       {'H', "0000"},       {'G', "00000"},   {'t', "02"},
      {'s', "002"},      {'r', "0002"},      {'q', "00002"},      {'p', "000002"},  {'o', "0000002"},
      {'n', "00000002"}, {'m', "000000002"}, {'l', "0000000002"}, {'k', "01"},      {'j', "0101"},
      {'i', "001"},      {'h', "001001"},    {'g', "0001"},       {'f', "00001"},   {'e', "000001"},
      {'d', "0000001"},  {'c', "00000001"},  {'b', "000000001"},  {'a', "0000000001"},
      {'A', std::string(60, '0')}, {'B', std::string(50, '0')}, {'C', std::string(40, '0')},
      {'D', std::string(30, '0')}, {'E', std::string(20, '0')}, {'F', std::string(10, '0')}};
  const int n = int(s.size());
  std::vector<int> best(n + 1, 1 << 30), pick(n + 1, -1);
  best[n] = 0;
  for (int i = n - 1; i >= 0; --i) {
    best[i] = best[i + 1] + 1;  // the digit itself
    for (int l = 0; l < int(letters.size()); ++l) {
      const std::string& r = letters[l].second;
      if (s.compare(i, r.size(), r) == 0 && best[i + r.size()] + 1 < best[i]) {
        best[i] = best[i + r.size()] + 1;
        pick[i] = l;
      }
    }
  }
  std::string out;
  for (int i = 0; i < n;) {
    if (pick[i] < 0) {
      out += s[i++];
    } else {
      out += letters[pick[i]].first;
      i += int(letters[pick[i]].second.size());
    }
  }
  return out;
}

std::string literal(const std::string& packed) {
  std::string out;
  for (size_t i = 0; i < packed.size(); i += 100) out += "    \"" + packed.substr(i, 100) + "\"\n";
  return out;
}

std::map<std::string, std::string> readExpected(const std::string& path) {
  std::map<std::string, std::string> m;
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    std::string name, len, digits;
    ss >> name >> len >> digits;
    m[name] = digits;
  }
  return m;
}

void summary(const char* name, const std::string& digits, const std::string& packed) {
  long ones = 0, twos = 0;
  for (char c : digits) ones += c == '1', twos += c == '2';
  std::printf("%s: %zu digits, %ld ones, %ld twos, packed %zu characters\n", name, digits.size(), ones, twos,
              packed.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) fail("usage: gen_corrections MONTHS_CSV TERMS_CSV OUT_CPP [EXPECTED_DIGITS_TXT]");
  using eph::Pi;
  const std::string moon = derive(readDays(argv[1]), LunarCalc::NewMoonCorrLength, 1947154, 29.5306, 14, 2451551,
                                  29.5306, 2 * Pi, LunarCalc::NewMoonLow, "new moons");
  const std::string term = derive(readDays(argv[2]), LunarCalc::TermCorrLength, 2322140.76, 365.2422 / 24, 7,
                                  2451259, 365.2422 / 24, Pi / 12, LunarCalc::TermLow, "solar terms");
  if (argc > 4) {
    auto expected = readExpected(argv[4]);
    if (expected["newMoonCorr"] != moon) fail("new-moon digits differ from " + std::string(argv[4]));
    if (expected["termCorr"] != term) fail("term digits differ from " + std::string(argv[4]));
    std::printf("both strings equal %s\n", argv[4]);
  }
  const std::string moonPacked = pack(moon), termPacked = pack(term);
  if (LunarCalc::ExpandCorrections(moonPacked) != moon || LunarCalc::ExpandCorrections(termPacked) != term)
    fail("packing does not expand back");
  summary("newMoonCorr", moon, moonPacked);
  summary("termCorr", term, termPacked);

  std::ofstream out(argv[3], std::ios::binary);
  out << "// Generated by tools/corrections/gen_corrections from the historical calendar tables; do not edit.\n"
         "// Day corrections of the low-precision new-moon and solar-term formulas, 619..1960 and 1645..1960,\n"
         "// packed with the letters of LunarCalc::ExpandCorrections, in pieces of 100 characters.\n"
         "namespace lunar_data {\n\n"
         "extern const char* const NewMoonCorrPacked =\n"
      << literal(moonPacked) << "    ;\n\nextern const char* const TermCorrPacked =\n"
      << literal(termPacked) << "    ;\n\n}  // namespace lunar_data\n";
  return out ? 0 : 1;
}
