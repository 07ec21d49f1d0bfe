// Helpers of the 解释程序 tab (script list, its commands and the script runs; the handlers are
// TFrmMain's, in app/ScriptList.cpp).
#pragma once

#include <string>

class QTextEdit;

namespace script_list {

// The text a new script file starts with.
extern const char* const NewScriptText;
// Why a name typed for a new or renamed script is refused (empty when it is fine): 1 to 60 GBK
// bytes, and usable as a file name inside the script folder.
std::string ScriptNameProblem(const std::string& name);
// The name an imported file gets in the script folder: its own name less ".lua", or with "_1",
// "_2" … added while a file of that name exists there. The copy always ends in ".lua".
std::string ImportedScriptName(const std::string& scriptFolder, const std::string& fileName);
// Colours every span from "***-" to the next "-***" (both included) red.
void ColorScriptHeaders(QTextEdit* pane);

}  // namespace script_list
