/*
 * Holds the process-wide dialog interface with a headless fallback, and splits file filters into
 * pairs. dialogs() creates a HeadlessDialogs when none is installed, and setDialogs replaces the
 * shared instance.
 */
#include "platform/UiDialogs.h"

namespace {

// Answers each message with the given default, returns nullopt from every other dialog, and
// returns false from print setup, so nothing ever blocks.
class HeadlessDialogs : public UiDialogs {
public:
    MsgResult message(const std::string&, const std::string&, MsgButtons, MsgIcon, MsgResult def) override {
        return def;
    }
    void showMessage(const std::string&) override {}
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> openFile(const std::string&, const std::string&, const std::string&, int, bool) override {
        return std::nullopt;
    }
    std::optional<FileChoice> saveFile(const std::string&, const std::string&, const std::string&,
                                       const std::string&, int) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<FontSpec> chooseFont(const FontSpec&) override { return std::nullopt; }
    std::optional<uint32_t> chooseColor(uint32_t) override { return std::nullopt; }
    bool printSetup(QPrinter&, int, int) override { return false; }
};

std::shared_ptr<UiDialogs> g_dialogs;

}  // namespace

UiDialogs& dialogs() {
    // The instance is created on first use. A call before setDialogs gets headless answers, and
    // setDialogs(nullptr) brings them back on the next call.
    if (!g_dialogs) g_dialogs = std::make_shared<HeadlessDialogs>();
    return *g_dialogs;
}

void setDialogs(std::shared_ptr<UiDialogs> d) { g_dialogs = std::move(d); }

std::vector<std::pair<std::string, std::string>> splitFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t pos = 0;
    // The <= lets an empty filter, or one that ends in '|', yield a last empty part.
    while (pos <= filter.size()) {
        size_t bar = filter.find('|', pos);
        if (bar == std::string::npos) {
            parts.push_back(filter.substr(pos));
            break;
        }
        parts.push_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    // Parts pair up as description then patterns, and an odd last part is dropped:
    // "Text|*.txt|All" gives one pair.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}
