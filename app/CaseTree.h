// The case tree's entries, keys and order, apart from any widget, so the loader thread can build
// them: node captions, the birth-time and surname keys, the bisection insertion, and reading a list
// of ids from the store into sorted entries.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "cases/StoreStamp.h"
#include "chart/BirthRecord.h"

class ImCode;
class MRecordBase;
class MYiDateEx;
struct TCaseIds;

// One case to show.
struct TCusTreeItem {
    int id = 0;
    TCaseIdentity identity;  // the case the row under the id was when it was read
    std::string caption;
    std::string className;
    uint8_t bMale = 0;
    double timeKey = 0;  // Julian day of the solar birth time; 0 when the tree is not sorted
    int nameKey = 0;     // surname key; 0 when the tree is not sorted
};

namespace case_tree {

// Tree orders (treeSort).
enum Sort { Unsorted = 0, TimeDescending = 1, TimeAscending = 2, SurnameAscending = 3, SurnameDescending = 4 };

// The 434 surnames of the surname order, UTF-8, in their traditional order.
const std::string& BuildSurnameList();
// 1-based position of a character (UTF-8) in the surname list, by character; 0 when not listed.
int SurnameRank(const std::string& ch);
// Capital initial byte of the name's first character x 1000 + its surname rank.
int NameKey(const std::string& name, const ImCode& pinyin);

// Node text: the name padded to 8 GBK bytes, "  公" or "  农" ("闰" for a leap month) and the date as
// stored, the year shown without a year 0.
std::string MakeNodeCaption(const TRecordData& record);

// Places the entry by bisection: ties in time by ascending surname key, ties in surname key by the
// later birth first, entries equal in both after those already there.
void InsertTreeItemSorted(const TCusTreeItem& entry, std::vector<TCusTreeItem>& list, int sort);

// The entry of a record; false when a sorted tree cannot place it (a lunar date with no solar date).
bool MakeTreeItem(const TRecordData& record, int sort, MYiDateEx& calendar, const ImCode& pinyin,
                  TCusTreeItem* entry);

// Reads the records of ids in one batch into entries (sorted when sort is not 0) and hands back the
// stored categories that are in use, in stored order. A set stop flag ends the read at the next
// record and the result is false. started runs once the categories are read, reading at the first
// record (the read's waits for other programs' locks are over by then). A stamp that is not Valid is
// read with the records (MRecordBase::StampedRead); the result is false when it cannot be. last,
// when given, takes the file's last id a read of every case found.
bool ReadTreeItems(MRecordBase& store, const TCaseIds& ids, int sort, const std::atomic<bool>* stop,
                   std::vector<TCusTreeItem>& entries, std::vector<std::string>& categories,
                   const std::function<void()>& started = {}, TStoreStamp* stamp = nullptr, int* last = nullptr,
                   const std::function<void()>& reading = {});

}  // namespace case_tree
