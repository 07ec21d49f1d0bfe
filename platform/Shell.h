// Opens a file or folder with the desktop's default application.
#pragma once

#include <string>

namespace shell {

// False when no opener could be started.
bool openPath(const std::string& path);
// Opens a text file in a plain text editor.
bool openWithEditor(const std::string& path);

}  // namespace shell
