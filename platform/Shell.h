// Opens a file or folder with the desktop's default application, or a text file in the desktop's
// text editor. Programs are started with their arguments as they are, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace shell {

// False when no opener could be started.
bool openPath(const std::string& path);
// Opens a text file in the desktop's text editor (EditorCommand), or with the default application
// when the desktop names none. False when nothing could be started.
bool openWithEditor(const std::string& path);

// The program and arguments that open path in the application the desktop names for plain text:
// the first usable entry of its mimeapps.list files (those of the current desktop first), else of
// the installed applications' cache, with the desktop entry's Exec line. Entries that need a
// terminal are passed over. Empty when there is none.
std::vector<std::string> EditorCommand(const std::string& path);

// Replaces the desktop opener behind openPath and openWithEditor (tests record instead of starting
// programs); an empty one puts the desktop's back.
void setOpener(std::function<bool(const std::string&)> opener);

}  // namespace shell
