// The condition search and the keyword search of the case store (MRecordBase::Search, FuzzySearch):
// one ordered pass over every stored case, the matching done here, never in SQL. A remark file is
// read only when its text can still decide the case, since reading it costs more than the rest.
#include "cases/CaseSearch.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "cases/CaseStore.h"
#include "chart/ChartNames.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace case_search {

int DoubleHourBranch(int hour) {
    int h = text::floorMod(hour, 24);
    if (h % 2 == 1) h = (h + 1) % 24;
    return (h / 2 + 1) % 12;
}

}  // namespace case_search

void SplitKeywords(const std::string& text, std::vector<std::string>& list) {
    list.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) list.push_back(text.substr(start, i - start));
    }
}

namespace {

// A name or category test: 1 contains, 2 equals without regard to ASCII case. In UTF-8 a match can
// only begin on a character's first byte.
bool textMatches(int mode, const std::string& value, const std::string& wanted) {
    if (mode == 1) return value.find(wanted) != std::string::npos;
    if (mode == 2) return text::sameText(value, wanted);
    return true;
}


}  // namespace

std::string MRecordBase::RemarkPlainText(const std::string& stem) const {
    const std::string path = RemarkFilePath(stem);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    // A text read before stands while the file keeps its identity, size and time.
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    auto it = remarkTexts.find(path);
    if (it != remarkTexts.end() && it->second.mtimeNs == mtimeNs && it->second.size == st.st_size &&
        it->second.inode == st.st_ino)
        return it->second.text;
    std::string out;
    if (remarkTextReader) {
        if (!remarkTextReader(path, &out)) return {};
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        out = text::toUtf8Guess(out);
    }
    // Texts are kept up to a budget; past it the files are read every time.
    constexpr size_t kBudget = 64u << 20;
    if (it != remarkTexts.end()) {
        remarkTextBytes -= it->second.text.size() + path.size();
        remarkTexts.erase(it);
    }
    if (remarkTextBytes + out.size() + path.size() <= kBudget) {
        remarkTextBytes += out.size() + path.size();
        remarkTexts[path] = RemarkText{mtimeNs, static_cast<long long>(st.st_size), st.st_ino, out};
    }
    return out;
}

void MRecordBase::Search(const TSearchCondition& cond, std::vector<int>& ids) {
    ids.clear();
    if (OpenSession() != 0) {
        CloseSession();
        return;
    }
    ReadSearchedRecords([&](const TRecordData& r) {
        if (!textMatches(cond.nameMode, r.name, cond.name)) return true;
        if (!textMatches(cond.classMode, r.className, cond.className)) return true;
        if (cond.bSex && (r.bMale != 0) != (cond.bMale != 0)) return true;
        if (cond.bYear && (r.date[0] < cond.yearFrom || r.date[0] > cond.yearTo)) return true;
        if (cond.iProv != -1 && r.iProv != cond.iProv) return true;
        // Last, as the costly test: a missing file is an empty text and fails.
        if (cond.bRemark && RemarkPlainText(r.remarkFile).find(cond.remark) == std::string::npos) return true;
        ids.push_back(r.id);
        return true;
    });
    CloseSession();
}

void MRecordBase::RecordToFields(TRecordData r, std::vector<std::string>& fields) {
    fields.clear();
    fields.push_back(r.name);
    fields.push_back(r.bMale ? "男" : "女");
    fields.push_back(r.addrName);
    fields.push_back(r.className);
    fields.push_back(std::to_string(r.date[0]) + "年");
    fields.push_back(std::to_string(r.date[1]) + "月");
    fields.push_back(std::to_string(r.date[2]) + "日");
    fields.push_back(std::string(chart_names::BranchNames[case_search::DoubleHourBranch(r.date[3])]) + "时");
}

void MRecordBase::FuzzySearch(const std::vector<std::string>& keywords, std::vector<int>& ids) {
    ids.clear();
    const size_t n = keywords.size();
    if (n == 0) return;
    if (OpenSession() != 0) {
        CloseSession();
        return;
    }
    std::vector<std::string> fields;
    std::vector<char> struck(n);
    ReadSearchedRecords([&](const TRecordData& r) {
        RecordToFields(r, fields);
        std::fill(struck.begin(), struck.end(), 0);
        size_t count = 0;
        // Fields in order; each takes the first keyword, in the caller's order, that it contains.
        for (const std::string& f : fields) {
            if (count == n) break;
            for (size_t k = 0; k < n; ++k)
                if (!struck[k] && f.find(keywords[k]) != std::string::npos) {
                    struck[k] = 1;
                    ++count;
                    break;
                }
        }
        // The remark, the ninth field, can only take one more keyword: it is read only when exactly one
        // is left.
        if (count + 1 == n) {
            const std::string remark = RemarkPlainText(r.remarkFile);
            for (size_t k = 0; k < n; ++k)
                if (!struck[k] && remark.find(keywords[k]) != std::string::npos) ++count;
        }
        if (count == n) ids.push_back(r.id);
        return true;
    });
    CloseSession();
}
