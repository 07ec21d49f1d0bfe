/*
 * Resolves the program folder, trying each source in turn: a non-empty TERAV_HOME, then the folder
 * given to setExecutableDir, then the folder of /proc/self/exe, and otherwise "./". Every
 * subfolder function adds a fixed name to that result.
 */
#include "platform/AppPaths.h"

#include <cstdlib>
#include <filesystem>

namespace app_paths {
namespace {
std::string g_exeDir;

std::string withSlash(std::string s) {
    // Adds '/' only when it is missing, so "a" becomes "a/", "a/" stays "a/", and an empty string
    // becomes "/".
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}
}  // namespace

void setExecutableDir(const std::string& dir) { g_exeDir = withSlash(dir); }

std::string AppDir() {
    if (const char* home = std::getenv("TERAV_HOME"); home && *home) return withSlash(home);
    if (!g_exeDir.empty()) return g_exeDir;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return withSlash(exe.parent_path().string());
    return "./";
}

std::string DatDir() { return AppDir() + "dat/"; }
std::string ScriptDir() { return AppDir() + "script/"; }
std::string DocDir() { return AppDir() + "doc/"; }
std::string SkinsDir() { return AppDir() + "skins/"; }
std::string RemarkDir() { return AppDir() + "Terav_f/"; }

}  // namespace app_paths
