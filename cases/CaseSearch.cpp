// The condition search and the keyword search of the case store (MRecordBase::Search, FuzzySearch):
// one ordered pass over every stored case, the matching done here, never in SQL. A remark is asked
// for only when its text can still decide the case, and the remarks asked for are found together
// after the pass (cases/KeptRemarkTexts.h), since looking at a file costs more than the rest.
#include "cases/CaseSearch.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <new>

#include "cases/CaseStore.h"
#include "cases/StoreFiles.h"
#include "chart/ChartNames.h"
#include "platform/AppPaths.h"
#include "platform/Format.h"
#include "platform/SystemCause.h"
#include "platform/Text.h"
#include "platform/ThreadFanOut.h"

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

// Closes a search's remark pass on every way out of it, and its session.
struct MRecordBase::SearchScope {
    MRecordBase& store;
    bool remarks = false;
    ~SearchScope() {
        if (remarks) store.remarkTexts.End();
        store.CloseSession();
    }
    void EndRemarks() {
        store.EndRemarks();
        remarks = false;
    }
};

namespace {

// Remark texts tested side by side when there are this many, by at most so many threads.
constexpr size_t kAskedForThreads = 4096;
constexpr size_t kMaxThreads = 8;

// The cases a remark decides, gathered during the pass over the rows and answered together: each
// case's stem and column are asked for as the pass keeps them (rows), in blocks that never move.
template <typename Rows>
class RemarkQuestions {
public:
    // Room for as many as the cases expected: those the last read of the rows found (ids can lie far
    // apart, so the last id says nothing of how many there are); past that they grow as they come.
    RemarkQuestions(const Rows& rows, size_t expected) : rows_(rows) {
        asked_.reserve(expected);
        requests_.reserve(expected);
    }
    // place: the case's place among the rows the pass hands over, and kept.
    void Add(const TRecordData& r, size_t place, size_t tag) {
        // A stem that is no plain file name has no file: an empty text, which holds no word.
        if (!MRecordBase::IsPlainStem(r.remarkFile)) return;
        const auto& row = rows_.rows[place];
        asked_.push_back({row.id, tag});
        requests_.push_back({rows_.Text(row, 3), rows_.Text(row, 4), {}});
    }
    // Finds the remark texts and adds to found, in the order the cases were added, the ids of those
    // whose text holds(tag, text) says decides them; holds is asked on several threads side by side.
    template <typename Holds>
    void Answer(KeptRemarkTexts& texts, Holds holds, std::vector<int>& found) {
        texts.Resolve(requests_);
        std::vector<char> decided(asked_.size());
        fan_out::Items items(asked_.size(), 1024);
        fan_out::OnThreads(fan_out::ThreadsFor(asked_.size(), kAskedForThreads, kMaxThreads), [&] {
            for (size_t from, to; items.Next(from, to);)
                for (size_t i = from; i < to; ++i) decided[i] = holds(asked_[i].tag, requests_[i].text);
        });
        for (size_t i = 0; i < asked_.size(); ++i)
            if (decided[i]) found.push_back(asked_[i].id);
    }

private:
    struct Asked {
        int id;
        size_t tag;
    };
    const Rows& rows_;
    std::vector<Asked> asked_;
    std::vector<KeptRemarkTexts::Request> requests_;
};

}  // namespace

bool MRecordBase::Search(const TSearchCondition& cond, std::vector<int>& ids) {
    ids.clear();
    if (OpenSession() != 0) {
        CloseSession();
        lastMessage = store_files::WithDetail(kSearchFailed, conn.ErrorText());
        return false;
    }
    SearchScope scope{*this};
    try {
        // With the remark as the only test, every case's file is asked for.
        if (cond.bRemark) {
            RemarkTexts().Begin(cond.nameMode == 0 && cond.classMode == 0 && !cond.bSex && !cond.bYear &&
                                cond.iProv == -1);
            scope.remarks = true;
        }
        RemarkQuestions remarks(searched, cond.bRemark ? searched.rows.size() : 0);
        size_t place = 0;
        const bool read = ReadSearchedRecords([&](const TRecordData& r) {
            const size_t at = place++;
            if (!textMatches(cond.nameMode, r.name, cond.name)) return true;
            if (!textMatches(cond.classMode, r.className, cond.className)) return true;
            if (cond.bSex && (r.bMale != 0) != (cond.bMale != 0)) return true;
            if (cond.bYear && (r.date[0] < cond.yearFrom || r.date[0] > cond.yearTo)) return true;
            if (cond.iProv != -1 && r.iProv != cond.iProv) return true;
            // Last, as the costly test: a missing file is an empty text and fails.
            if (cond.bRemark) remarks.Add(r, at, 0);
            else ids.push_back(r.id);
            return true;
        }, cond.bRemark != 0);
        if (cond.bRemark) {
            remarks.Answer(
                remarkTexts,
                [&](size_t, std::string_view text) { return text.find(cond.remark) != std::string_view::npos; }, ids);
            scope.EndRemarks();
        }
        return read;
    } catch (const std::exception& e) {
        return SearchFailed(e, ids);
    }
}

bool MRecordBase::SearchFailed(const std::exception& e, std::vector<int>& ids) {
    ids.clear();
    searched.valid = false;
    lastMessage = store_files::WithDetail(kSearchFailed, system_cause::OfException(e));
    return false;
}

namespace {

// The eight field texts of the keyword search for one record, as views into the record and into
// buffers of their own (the keyword search makes them for every case).
struct KeywordFields {
    std::string_view text[8];
    char numbers[3][16];

    explicit KeywordFields(const TRecordData& r) {
        static const char* const units[] = {"年", "月", "日"};
        static const std::array<std::string, 12> hours = [] {
            std::array<std::string, 12> h;
            for (size_t b = 0; b < h.size(); ++b) h[b] = std::string(chart_names::BranchNames[b]) + "时";
            return h;
        }();
        text[0] = r.name;
        text[1] = r.bMale ? "男" : "女";
        text[2] = r.addrName;
        text[3] = r.className;
        for (int k = 0; k < 3; ++k) {
            char* const at = numbers[k];
            char* const end = std::to_chars(at, at + 8, r.date[k]).ptr;
            const size_t unit = std::strlen(units[k]);
            std::memcpy(end, units[k], unit);
            text[4 + k] = std::string_view(at, static_cast<size_t>(end - at) + unit);
        }
        text[7] = hours[static_cast<size_t>(case_search::DoubleHourBranch(r.date[3]))];
    }
};

}  // namespace

void MRecordBase::RecordToFields(const TRecordData& r, std::vector<std::string>& fields) {
    // Filled in place, so a caller that keeps the list reuses its texts' buffers row after row.
    const KeywordFields f(r);
    fields.resize(8);
    for (size_t k = 0; k < 8; ++k) fields[k].assign(f.text[k]);
}

bool MRecordBase::FuzzySearch(const std::vector<std::string>& keywords, std::vector<int>& ids) {
    ids.clear();
    const size_t n = keywords.size();
    if (n == 0) return true;
    if (OpenSession() != 0) {
        CloseSession();
        lastMessage = store_files::WithDetail(kSearchFailed, conn.ErrorText());
        return false;
    }
    SearchScope scope{*this};
    try {
        // One keyword: the remark is asked for wherever the other fields lack it, nearly everywhere.
        RemarkTexts().Begin(n == 1);
        scope.remarks = true;
        std::vector<char> struck(n);
        RemarkQuestions remarks(searched, n == 1 ? searched.rows.size() : 0);
        size_t place = 0;
        const bool read = ReadSearchedRecords([&](const TRecordData& r) {
            const size_t at = place++;
            const KeywordFields fields(r);
            std::fill(struck.begin(), struck.end(), 0);
            size_t count = 0;
            // Fields in order; each takes the first keyword, in the caller's order, that it contains.
            for (const std::string_view f : fields.text) {
                if (count == n) break;
                for (size_t k = 0; k < n; ++k)
                    if (!struck[k] && f.find(keywords[k]) != std::string::npos) {
                        struck[k] = 1;
                        ++count;
                        break;
                    }
            }
            if (count == n) ids.push_back(r.id);
            // The remark, the ninth field, can only take one more keyword: it is read only when
            // exactly one is left.
            if (count + 1 == n)
                remarks.Add(r, at, static_cast<size_t>(std::find(struck.begin(), struck.end(), 0) - struck.begin()));
            return true;
        }, true);
        std::vector<int> byRemark;
        remarks.Answer(
            remarkTexts,
            [&](size_t left, std::string_view text) { return text.find(keywords[left]) != std::string_view::npos; },
            byRemark);
        scope.EndRemarks();
        if (!byRemark.empty()) {
            std::vector<int> both(ids.size() + byRemark.size());
            std::merge(ids.begin(), ids.end(), byRemark.begin(), byRemark.end(), both.begin());
            ids.swap(both);
        }
        return read;
    } catch (const std::exception& e) {
        return SearchFailed(e, ids);
    }
}
