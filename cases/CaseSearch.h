// The searches over saved cases: the condition record TSearchCondition of the condition search, the
// keyword splitting of the keyword search and the double-hour of a birth hour. The searches themselves
// are MRecordBase::Search and MRecordBase::FuzzySearch (cases/CaseSearch.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the condition search looks for. Texts are UTF-8 cut to GBK byte widths (name 20, category 71,
// remark 40). The modes: 0 no test, 1 contains the text, 2 equals it (ASCII letters in any case).
struct TSearchCondition {
    std::string name;
    std::string className;
    std::string remark;
    uint8_t bMale = 0;      // wanted sex when bSex: 1 male, 0 female
    int16_t yearFrom = 0;   // stored (astronomical) years, both included, when bYear
    int16_t yearTo = 0;
    int16_t iProv = -1;     // wanted province row, -1 = any
    uint8_t nameMode = 0;
    uint8_t classMode = 0;
    uint8_t bRemark = 0;
    uint8_t bSex = 0;
    uint8_t bYear = 0;
};

namespace case_search {

constexpr int kNameBytes = 20;
constexpr int kClassBytes = 71;
constexpr int kRemarkBytes = 40;

// Branch index (0 亥, 1 子 .. 11 戌) of the double-hour of a birth hour: 23 and 0 are 子, 1 and 2 丑.
int DoubleHourBranch(int hour);

}  // namespace case_search

// The words of a keyword text: each run of characters between ASCII blanks (a full-width blank is an
// ordinary character), in order.
void SplitKeywords(const std::string& text, std::vector<std::string>& list);
