// The condition search and the keyword search of the case store (MRecordBase::Search, FuzzySearch):
// one ordered pass over every stored case, the matching done here, never in SQL. A remark file is
// read only when its text can still decide the case, since reading it costs more than the rest.
#include "cases/CaseSearch.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <iterator>

#include "cases/CaseStore.h"
#include "chart/ChartNames.h"
#include "platform/AppPaths.h"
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

std::string MRecordBase::RemarkFolderPath() const {
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    return folder + kRecordBaseName + "_f/";
}

void MRecordBase::DropRemarkText(RemarkTexts::iterator it) const {
    if (it == remarkTexts.end()) return;
    remarkTextBytes -= it->second.text.size() + it->first.size();
    remarkTexts.erase(it);
}

void MRecordBase::SyncRemarkWatch() const {
    const std::string folder = RemarkFolderPath();
    if (remarkWatch.Active() && remarkWatch.Folder() != folder) remarkWatch.Stop();
    if (remarkWatch.Active()) {
        std::vector<std::string> names;
        const bool tracked = remarkWatch.Changes(names);
        for (const std::string& name : names) DropRemarkText(remarkTexts.find(folder + name));
        if (tracked) return;
    }
    // A new watch: what was kept before it is checked against its file once more.
    if (remarkWatch.Start(folder)) ++remarkWatchRuns;
}

const std::string& MRecordBase::KeptRemarkText(const std::string& stem) const {
    static const std::string kNone;
    const std::string path = RemarkFilePath(stem);
    if (path.empty()) return kNone;
    const unsigned run = remarkWatch.Active() ? remarkWatchRuns : 0;
    auto it = remarkTexts.find(path);
    if (it != remarkTexts.end() && run != 0 && it->second.watchRun == run) return it->second.text;

    // Texts are kept up to a budget; past it the files are read every time.
    constexpr size_t kBudget = 64u << 20;
    auto keep = [&](RemarkText entry) -> const std::string& {
        DropRemarkText(it);
        if (remarkTextBytes + entry.text.size() + path.size() > kBudget) {
            remarkScratch = std::move(entry.text);
            return remarkScratch;
        }
        remarkTextBytes += entry.text.size() + path.size();
        return remarkTexts.insert_or_assign(path, std::move(entry)).first->second.text;
    };
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Only a watch can tell when a missing file turns up.
        if (run != 0) return keep(RemarkText{0, 0, 0, true, run, {}});
        DropRemarkText(it);
        return kNone;
    }
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    if (it != remarkTexts.end() && !it->second.missing && it->second.mtimeNs == mtimeNs &&
        it->second.size == st.st_size && it->second.inode == st.st_ino) {
        it->second.watchRun = run;
        return it->second.text;
    }
    std::string out;
    if (remarkTextReader) {
        if (!remarkTextReader(path, &out)) return kNone;
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return kNone;
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        out = text::toUtf8Guess(out);
    }
    return keep(RemarkText{mtimeNs, static_cast<long long>(st.st_size), st.st_ino, false, run, std::move(out)});
}

std::string MRecordBase::RemarkPlainText(const std::string& stem) const {
    SyncRemarkWatch();
    return KeptRemarkText(stem);
}

void MRecordBase::Search(const TSearchCondition& cond, std::vector<int>& ids) {
    ids.clear();
    if (OpenSession() != 0) {
        CloseSession();
        return;
    }
    if (cond.bRemark) SyncRemarkWatch();
    ReadSearchedRecords([&](const TRecordData& r) {
        if (!textMatches(cond.nameMode, r.name, cond.name)) return true;
        if (!textMatches(cond.classMode, r.className, cond.className)) return true;
        if (cond.bSex && (r.bMale != 0) != (cond.bMale != 0)) return true;
        if (cond.bYear && (r.date[0] < cond.yearFrom || r.date[0] > cond.yearTo)) return true;
        if (cond.iProv != -1 && r.iProv != cond.iProv) return true;
        // Last, as the costly test: a missing file is an empty text and fails.
        if (cond.bRemark && KeptRemarkText(r.remarkFile).find(cond.remark) == std::string::npos) return true;
        ids.push_back(r.id);
        return true;
    });
    CloseSession();
}

void MRecordBase::RecordToFields(const TRecordData& r, std::vector<std::string>& fields) {
    // Filled in place, so a caller that keeps the list reuses its texts' buffers row after row.
    fields.resize(8);
    fields[0].assign(r.name);
    fields[1].assign(r.bMale ? "男" : "女");
    fields[2].assign(r.addrName);
    fields[3].assign(r.className);
    const char* const units[] = {"年", "月", "日"};
    char number[8];
    for (int k = 0; k < 3; ++k) {
        const auto end = std::to_chars(number, number + sizeof number, r.date[k]).ptr;
        fields[static_cast<size_t>(4 + k)].assign(number, end).append(units[k]);
    }
    fields[7].assign(chart_names::BranchNames[case_search::DoubleHourBranch(r.date[3])]).append("时");
}

void MRecordBase::FuzzySearch(const std::vector<std::string>& keywords, std::vector<int>& ids) {
    ids.clear();
    const size_t n = keywords.size();
    if (n == 0) return;
    if (OpenSession() != 0) {
        CloseSession();
        return;
    }
    SyncRemarkWatch();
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
            const std::string& remark = KeptRemarkText(r.remarkFile);
            for (size_t k = 0; k < n; ++k)
                if (!struck[k] && remark.find(keywords[k]) != std::string::npos) ++count;
        }
        if (count == n) ids.push_back(r.id);
        return true;
    });
    CloseSession();
}
