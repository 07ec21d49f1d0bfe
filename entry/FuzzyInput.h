// The free-text birth-data parser MFuzzyInput: turns a text about one person (a line copied from a web page,
// a typed note) into a birth-input record and a summary of what it recognised. It works by elimination: a
// fixed sequence of passes, each cutting the item it accepts out of a working copy (leaving one blank).
// Positions count UTF-16 units from 1. Cyclic years are resolved against the year of appClock(); places
// are looked up in dat/address.ini of the program folder. Never throws on any input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chart/BirthRecord.h"

class MFuzzyInput {
public:
    static constexpr int16_t NotFound = -30000;

    // Parses a UTF-8 text into info and returns the summary ("" when nothing was recognised).
    std::string Parse(const std::string& input);

    std::u16string text;  // the working copy
    TMlInfo info;         // the result: date fields, iProv and iCity NotFound when not given

private:
    using WordList = std::vector<std::u16string>;  // alternative words of one table entry

    int length() const { return static_cast<int>(text.size()); }
    char16_t at(int p) const { return text[static_cast<size_t>(p - 1)]; }
    void cut(int p, int n);  // replaces the n characters at p by one blank

    int FindSeparator(int start, int step) const;
    int ScanBackOver(int p, const std::vector<WordList>& list) const;
    int FindNumberBeforeUnit(const std::u16string& units, int& pos, int& len, std::u16string& before);
    int FindKeyword(const std::vector<WordList>& list, int& pos, int& len) const;
    void ParseCalendarWord();
    int ParseYear(int& pos, int& len);
    static bool ParseCyclicYear(const std::u16string& word, int& year);
    static bool ParseChineseDigits(const std::u16string& word, int& n);
    int ApplyMinguo(int v) const;
    int ParseMonth(int& pos, int& len);
    static int ParseMonthName(const std::u16string& word);
    int ParseDay(int& pos, int& len);
    static int ParseDayName(const std::u16string& word);
    int ParseHour(int& pos, int& len);
    int ParseMinute(int& pos, int& len);
    // Per province row: its full name, its short name, then the keys of its section.
    using PlaceWords = std::vector<std::vector<std::u16string>>;
    static std::shared_ptr<const PlaceWords> LoadPlaceLists();
    void ParsePlace();
    void ParseName();
    void ParseSex();
    std::string BuildSummary() const;

    // The next unit character at or after a position, valid until the text changes (the date passes
    // search forward from ever later positions of the same text).
    struct UnitCache {
        const std::u16string* units = nullptr;
        size_t version = 0;
        int from = 0, found = 0;
    } unitCache_;
    size_t version_ = 0;  // bumped by every cut
};
