// MDataBase: the reader of an older version's case file dat/Terav.dat, fixed 152-byte records
// (little-endian, GBK text) with no header. Used only by the store's legacy conversion.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/TextBounds.h"

struct TRecordData;

class MDataBase {
public:
    static constexpr int RecordSize = 152;
    // The largest file read, the bound of every file the program loads: far above the cases an
    // older version kept, and a file past it (a sparse one of any size) would hold the start for
    // minutes or for ever.
    static constexpr long long MaxBytes = text_bounds::MaxBytes;

    MDataBase();
    virtual ~MDataBase();
    MDataBase(const MDataBase&) = delete;
    MDataBase& operator=(const MDataBase&) = delete;

    // path = folder + "dat/Terav.dat"; an empty file is made when none exists (kind is always 0).
    void OpenOrCreate(const std::string& folder, int kind);
    // The file's size divided by 152 (a shorter tail is no record).
    int RecordCount();
    // A regular file of at most MaxBytes (tooLarge set when it is larger); false for anything else.
    bool OpenForRead();
    // False for an index outside the file and for a record marked deleted.
    bool ReadRecord(int index, uint8_t buffer[RecordSize]);
    void Close();

    // A record's fields as a case (id 0, every place index -1, no remark text).
    static void DecodeRecord(const uint8_t buffer[RecordSize], TRecordData* record);

    std::string folder;
    std::string path;
    std::FILE* handle = nullptr;
    int count = 0;
    bool tooLarge = false;
};
