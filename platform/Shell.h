// Opens a file or folder with the desktop's default application.
#pragma once

#include <functional>
#include <string>

namespace shell {

// False when no opener could be started.
bool openPath(const std::string& path);
// Opens a text file in a plain text editor.
bool openWithEditor(const std::string& path);

// Replaces the desktop opener behind openPath (tests record instead of starting programs); an
// empty one puts the desktop's back.
void setOpener(std::function<bool(const std::string&)> opener);

}  // namespace shell
