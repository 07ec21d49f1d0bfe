// The program folder: the executable's folder with a trailing '/', or $TERAV_HOME when set.
#pragma once

#include <string>

namespace app_paths {

// Set once at start from the executable's path; tests rely on TERAV_HOME instead.
void setExecutableDir(const std::string& dir);
std::string AppDir();
std::string DatDir();      // AppDir() + "dat/"
std::string ScriptDir();   // AppDir() + "script/"
std::string DocDir();      // AppDir() + "doc/"
std::string SkinsDir();    // AppDir() + "skins/"
std::string RemarkDir();   // AppDir() + "Terav_f/"

}  // namespace app_paths
