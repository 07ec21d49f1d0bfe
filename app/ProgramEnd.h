// How a command ends the program (after a restore, deleting every case, a compaction, an import):
// the application's event loop is told to exit once control is back in it. Window tests put a
// recorder in its place, since an exit asked of an application whose loop is not running makes
// every later modal window of the process return at once.
#pragma once

#include <functional>

namespace program_end {

void End(int code);
// Replaces what End does; an empty function puts the application's exit back.
void SetEnd(std::function<void(int code)> end);

}  // namespace program_end
