// The desktop's text editor for a file: found through the desktop's lists of default applications,
// as a desktop names it, and started with the arguments of its entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/Shell.h"
#include "tests/support/TempAppDir.h"

namespace {

// Points the XDG folders at a scratch tree for the life of the object and puts them back after.
class ScratchDesktop {
public:
    explicit ScratchDesktop(const std::string& root) : root_(root) {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) {
            const char* now = std::getenv(v);
            saved_[v] = now ? std::optional<std::string>(now) : std::nullopt;
        }
        setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "etc").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "share").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "Demo:GNOME", 1);
        for (const char* d : {"config", "etc", "data/applications", "share/applications"})
            std::filesystem::create_directories(root + d);
    }
    ~ScratchDesktop() {
        for (const auto& [v, value] : saved_)
            if (value) setenv(v.c_str(), value->c_str(), 1);
            else unsetenv(v.c_str());
    }
    void write(const std::string& file, const std::string& text) {
        std::ofstream(root_ + file, std::ios::binary) << text;
    }
    void entry(const std::string& id, const std::string& exec, bool terminal = false) {
        write("share/applications/" + id,
              "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\nTerminal=" + (terminal ? "true" : "false") +
                  "\n\n[Desktop Action new]\nExec=wrong %f\n");
    }

private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(Shell, EditorIsTheDesktopsTextApplication) {
    TempAppDir dir;
    ScratchDesktop desk(dir.path());
    const std::string file = "/tmp/脚本 一.lua";
    EXPECT_TRUE(shell::EditorCommand(file).empty()) << "no list and no cache";

    // Only the installed applications' cache: its first entry.
    desk.entry("plain.desktop", "plain-edit --new %F");
    desk.write("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=plain.desktop;other.desktop;\n");
    EXPECT_EQ(shell::EditorCommand(file), (std::vector<std::string>{"plain-edit", "--new", file}));

    // A default in the data folders' list wins over the cache; quoting, %% and a URL argument; an entry
    // that is missing or needs a terminal is passed over.
    desk.entry("term.desktop", "vi %f", true);
    desk.entry("quoted.desktop", "\"/opt/My Editor/edit\" --title=100%% %i %u");
    desk.write("share/applications/mimeapps.list",
               "[Added Associations]\ntext/plain=plain.desktop;\n[Default Applications]\n"
               "text/plain=gone.desktop;term.desktop;quoted.desktop;\n");
    EXPECT_EQ(shell::EditorCommand(file), (std::vector<std::string>{"/opt/My Editor/edit", "--title=100%",
                                                                    "file:///tmp/%E8%84%9A%E6%9C%AC%20%E4%B8%80.lua"}));

    // The configuration folders come before the data folders, the current desktop's list before the
    // shared one; an Exec without a file argument gets the file at its end.
    desk.entry("mine.desktop", "mine");
    desk.entry("gnome.desktop", "gnome-edit");
    desk.write("etc/mimeapps.list", "[Default Applications]\ntext/plain=mine.desktop\n");
    EXPECT_EQ(shell::EditorCommand(file), (std::vector<std::string>{"mine", file}));
    desk.write("config/gnome-mimeapps.list", "[Default Applications]\ntext/plain=gnome.desktop\n");
    EXPECT_EQ(shell::EditorCommand(file), (std::vector<std::string>{"gnome-edit", file}));
}
