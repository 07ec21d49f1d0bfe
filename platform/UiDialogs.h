// Every message box, question, input box and common dialog goes through this interface, so tests
// install a fake and never block on a modal window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgResult { Ok, Cancel, Yes, No, Retry };

struct FontSpec {
    std::string name = "宋体";
    int size = 9;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t color = 0;  // 0x00BBGGRR
};

struct FileChoice {
    std::vector<std::string> paths;  // one unless several were asked for
    int filterIndex = 1;             // 1-based, as the old dialogs counted
};

class UiDialogs {
public:
    virtual ~UiDialogs() = default;

    // A message box; defaultButton is the one Enter takes.
    virtual MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons,
                              MsgIcon icon, MsgResult defaultButton = MsgResult::Ok) = 0;
    // The simple message dialog with the application's title.
    virtual void showMessage(const std::string& text) = 0;
    // One-line input box; nullopt when cancelled.
    virtual std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                             const std::string& preset) = 0;
    // Filters in the "描述|*.a;*.b|描述|*.c" form.
    virtual std::optional<FileChoice> openFile(const std::string& title, const std::string& filter,
                                               const std::string& initialDir, int filterIndex = 1,
                                               bool multi = false) = 0;
    virtual std::optional<FileChoice> saveFile(const std::string& title, const std::string& filter,
                                               const std::string& initialDir, const std::string& fileName,
                                               int filterIndex = 1) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& caption, const std::string& initialDir) = 0;
    virtual std::optional<FontSpec> chooseFont(const FontSpec& initial) = 0;
    virtual std::optional<uint32_t> chooseColor(uint32_t initialBgr) = 0;
    virtual bool printSetup(QPrinter& printer, int minPage, int maxPage) = 0;

    // Shorthands for the usual boxes.
    void info(const std::string& text, const std::string& caption = "提示") {
        message(text, caption, MsgButtons::Ok, MsgIcon::Information);
    }
    void error(const std::string& text, const std::string& caption = "错误") {
        message(text, caption, MsgButtons::Ok, MsgIcon::Error);
    }
    // Yes/No question; No is the default unless yesDefault.
    bool ask(const std::string& text, const std::string& caption = "提示", bool yesDefault = false) {
        return message(text, caption, MsgButtons::YesNo, MsgIcon::Question,
                       yesDefault ? MsgResult::Yes : MsgResult::No) == MsgResult::Yes;
    }
};

// The process-wide instance. Until the application installs its own, a headless one answers
// every box with its default button.
UiDialogs& dialogs();
void setDialogs(std::shared_ptr<UiDialogs> d);

// Splits "描述|*.a;*.b|描述2|*.c" into (description, patterns) pairs.
std::vector<std::pair<std::string, std::string>> splitFilter(const std::string& filter);
