/*
 * Keeps the list of user scripts in script.ini in the script folder: a head section with count and
 * dcount, and a section t<i> for each slot holding name, index and del. Open must be called first;
 * until then every method answers 0 or false or does nothing. Deleting only marks a slot with
 * del=1 and raises dcount, and AddScript fills the first marked slot while dcount is positive and
 * otherwise appends slot count+1. IsSafeScriptName admits no empty name, no "." or "..", and no
 * name with a slash, backslash or control byte, and ScriptFilePath gives an empty path for such a
 * name.
 */
#include "script/ScriptCatalogue.h"

#include <algorithm>

#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

MScriptManage ScriptManage;

bool IsSafeScriptName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

std::string ScriptFilePath(const std::string& folder, const std::string& name) {
    return IsSafeScriptName(name) ? folder + name + ".lua" : std::string();
}

namespace {

// Slot 3 is section "t3".
std::string slotSection(int i) { return strfmt("t%d", i); }

}  // namespace

MScriptManage::MScriptManage() = default;
MScriptManage::~MScriptManage() = default;

void MScriptManage::Open(const std::string& folder) { ini = std::make_unique<IniFile>(folder + "script.ini"); }

int MScriptManage::GetCount() const {
    if (!ini) return 0;
    const int count = ini->ReadInteger("head", "count", 0);
    if (count <= 0) return 0;
    // A hand-edited count can be anything; 2,000,000,000 would keep the listing busy for hours.
    // The list never runs past the slots the file holds a section for.
    int slots = 0;
    // Only sections of the form t or T followed by digits count: "t12" counts, while "t" and "tx"
    // don't.
    for (const std::string& section : ini->ReadSections())
        if (section.size() > 1 && (section[0] == 't' || section[0] == 'T') &&
            section.find_first_not_of("0123456789", 1) == std::string::npos)
            ++slots;
    return std::min(count, slots);
}

bool MScriptManage::ReadEntry(int i, TScriptEntry* entry) const {
    if (!ini || !entry) return false;
    const std::string section = slotSection(i);
    int del = ini->ReadInteger(section, "del", 0);
    entry->del = static_cast<uint8_t>(del);
    // del is stored before the early return, so a caller still sees that the slot is deleted.
    if (del == 1) return false;
    entry->index = ini->ReadInteger(section, "index", 1);
    // A missing name reads as the default and is cut to 63 GBK bytes; index defaults to 1.
    entry->name = text::cutGbk(ini->ReadString(section, "name", "脚本"), 63);
    return true;
}

int MScriptManage::AddScript(const std::string& name) {
    if (!ini || !IsSafeScriptName(name)) return 0;
    int d = ini->ReadInteger("head", "dcount", 0);
    int count = GetCount();
    // A negative deleted count can only come from a hand-edited file; it means no deleted slots.
    if (d <= 0) {
        // The new slot number comes from GetCount, so a hand-edited count larger than the sections
        // present is capped before it grows.
        int n = count + 1;
        ini->WriteInteger("head", "count", n);
        const std::string section = slotSection(n);
        ini->WriteString(section, "name", name);
        ini->WriteInteger(section, "index", n);
        ini->WriteInteger(section, "del", 0);
        return n;
    }
    // The marked slot keeps its number, so the lowest deleted slot is reused and index is
    // rewritten to match it.
    ini->WriteInteger("head", "dcount", d - 1);
    for (int i = 1; i <= count; ++i) {
        const std::string section = slotSection(i);
        if (ini->ReadInteger(section, "del", 0) != 1) continue;
        ini->WriteString(section, "name", name);
        ini->WriteInteger(section, "index", i);
        ini->WriteInteger(section, "del", 0);
        return i;
    }
    return 0;
}

int MScriptManage::AddScript(const TScriptEntry* record) { return record ? AddScript(record->name) : 0; }

void MScriptManage::DeleteScript(int i) {
    if (!ini) return;
    ini->WriteInteger("head", "dcount", ini->ReadInteger("head", "dcount", 0) + 1);
    // The section and its name stay in the file; ReadEntry skips the slot from now on.
    ini->WriteInteger(slotSection(i), "del", 1);
}

bool MScriptManage::RenameScript(int i, const std::string& name) {
    if (!ini || !IsSafeScriptName(name)) return false;
    return ini->WriteString(slotSection(i), "name", name);
}
