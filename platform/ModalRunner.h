// Runs a modal window. Tests register a hook per window class (its objectName or class name) that
// fills the fields and returns the result, so no test blocks on exec().
#pragma once

#include <functional>
#include <string>

class QDialog;

namespace modal {

using Hook = std::function<int(QDialog*)>;

int exec(QDialog* dlg);
void setHook(const std::string& windowName, Hook hook);
void clearHooks();
// While set, a window without a hook is rejected instead of shown (tests).
void setHeadless(bool on);
// While set, a window without a hook of its own goes to this one (tests that walk every command).
void setFallbackHook(Hook hook);

}  // namespace modal
