/*
 * Makes a fresh folder under the system's temp directory, lays out the program's subfolders in it,
 * optionally copies the built program's shipped folders in, and points TERAV_HOME at it for the
 * object's lifetime. The destructor puts back the earlier TERAV_HOME, or unsets it, and removes
 * the tree.
 */
#include "tests/support/TempAppDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Text.h"

namespace fs = std::filesystem;

// TERAV_PROGRAM_DIR is a string macro from the build, joined with "/".
std::string builtProgramDir() { return TERAV_PROGRAM_DIR "/"; }

TempAppDir::TempAppDir(bool withShippedData) {
    std::string tmpl = (fs::temp_directory_path() / "terav-test-XXXXXX").string();
    // mkdtemp fills in XXXXXX in place. If it fails, the bare template is used and
    // create_directories makes it.
    char* made = mkdtemp(tmpl.data());
    path_ = std::string(made ? made : tmpl.c_str()) + "/";
    for (const char* d : {"dat", "script", "doc", "skins", "Terav_f"}) fs::create_directories(path_ + d);
    if (withShippedData) {
        // Terav_f is only made empty. Absent source folders are skipped.
        for (const char* d : {"dat", "script", "doc", "skins"}) {
            fs::path src = fs::path(builtProgramDir()) / d;
            if (fs::exists(src))
                fs::copy(src, path_ + d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
    if (const char* old = std::getenv("TERAV_HOME")) {
        hadOldHome_ = true;
        oldHome_ = old;
    }
    setenv("TERAV_HOME", path_.c_str(), 1);
}

TempAppDir::~TempAppDir() {
    if (hadOldHome_) setenv("TERAV_HOME", oldHome_.c_str(), 1);
    else unsetenv("TERAV_HOME");
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing in the destructor.
    fs::remove_all(path_, ec);
}

void TempAppDir::writeFile(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(path_ + relative).parent_path());
    std::ofstream(path_ + relative, std::ios::binary) << bytes;
}

std::string TempAppDir::readFile(const std::string& relative) const {
    // A missing file reads as an empty string.
    std::ifstream in(path_ + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> datFilesHolding(const std::string& home, const std::string& text) {
    std::vector<std::string> found;
    const std::string gbk = text::utf8ToGbk(text);
    for (const auto& e : fs::recursive_directory_iterator(home + "dat")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string b = bytes.str();
        // The raw bytes are searched in both encodings. Only the file's name is kept, so equal
        // names in two subfolders appear twice.
        if (b.find(text) != std::string::npos || b.find(gbk) != std::string::npos)
            found.push_back(e.path().filename().string());
    }
    return found;
}
