// The script catalogue MScriptManage: script/script.ini (GBK) lists the user's scripts by slot; deleted slots are
// reused before new ones are added. The catalogue never touches the script files themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IniFile;

// One catalogue entry.
struct TScriptEntry {
    std::string name;   // the script's name and the stem of its file; read back cut to 63 GBK bytes
    int32_t index = 0;  // the slot number stored with the entry
    uint8_t del = 0;    // 1 = deleted slot
};
using TScriptRecord = TScriptEntry;

// A name can be the stem of a file in script/ only when it stays inside that folder and keeps the
// catalogue's lines whole: not empty, not "." or "..", no '/', '\', NUL or other control character.
bool IsSafeScriptName(const std::string& name);
// folder + name + ".lua"; empty when the name is not safe.
std::string ScriptFilePath(const std::string& folder, const std::string& name);

class MScriptManage {
public:
    MScriptManage();
    ~MScriptManage();
    MScriptManage(const MScriptManage&) = delete;
    MScriptManage& operator=(const MScriptManage&) = delete;

    // folder ends with '/': the program folder + "script/".
    void Open(const std::string& folder);
    // Number of slots ever used; slots are numbered 1..count. A count larger than the number of
    // slot sections in the file is damaged: it counts as that number.
    int GetCount() const;
    // Fills entry from slot i; false when the slot is deleted (only del is read then).
    bool ReadEntry(int i, TScriptEntry* entry) const;
    // Stores the name in the first deleted slot, else in a new one, and returns the slot; 0 when the
    // deleted count is positive but no slot is marked (the count is lowered all the same), or when
    // the name is not safe (nothing written).
    int AddScript(const std::string& name);
    int AddScript(const TScriptEntry* record);
    void DeleteScript(int i);
    // False, and nothing written, when the name is not safe.
    bool RenameScript(int i, const std::string& name);

private:
    std::unique_ptr<IniFile> ini;
};

// The process-wide catalogue, opened by the main window when it is first shown.
extern MScriptManage ScriptManage;
