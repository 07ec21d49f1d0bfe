// Scripted dialogs for tests: records every call and answers from queues.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/UiDialogs.h"

// Every override first appends a Call and then answers from its own queue, so a test can check
// both what was asked and in which order.
class FakeUiDialogs : public UiDialogs {
public:
    // Fields a kind does not use keep these defaults; for openFile and saveFile text holds the
    // filter, and for input it holds the prompt.
    struct Call {
        std::string kind;  // "message", "showMessage", "input", "openFile", ...
        std::string caption;
        std::string text;
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        MsgResult defaultButton = MsgResult::Ok;
    };

    std::vector<Call> calls;
    // The folder each file or folder dialog opened in, in order.
    std::vector<std::string> initialDirs;
    // Queued answers; an empty queue gives the box's default button / a cancel.
    std::deque<MsgResult> messageAnswers;
    // A queued nullopt answers as a cancel but still uses up its place in the queue.
    std::deque<std::optional<std::string>> inputAnswers;
    // openFile and saveFile both draw from this one queue, so answers must be queued in the order
    // those dialogs open across both.
    std::deque<std::optional<FileChoice>> fileAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::deque<std::optional<FontSpec>> fontAnswers;
    std::deque<std::optional<uint32_t>> colorAnswers;
    // printSetup returns this value; printChoice is applied to the printer only when this is true
    // and printChoice is set.
    bool printAnswer = false;
    // Sets the printer up as the user would in the print dialog (a PDF file, an orientation).
    std::function<void(QPrinter&)> printChoice;

    MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                      MsgResult def) override {
        calls.push_back({"message", caption, text, buttons, icon, def});
        // With nothing queued the box returns def, the default button the caller passed.
        if (messageAnswers.empty()) return def;
        MsgResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    void showMessage(const std::string& text) override { calls.push_back({"showMessage", "", text}); }
    // The default text is not used, so an empty queue gives nullopt rather than that default.
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string&) override {
        calls.push_back({"input", caption, prompt});
        return pop(inputAnswers);
    }
    // The unnamed int and bool arguments are neither recorded nor used.
    std::optional<FileChoice> openFile(const std::string& title, const std::string& filter, const std::string& dir,
                                       int, bool) override {
        calls.push_back({"openFile", title, filter});
        initialDirs.push_back(dir);
        return pop(fileAnswers);
    }
    std::optional<FileChoice> saveFile(const std::string& title, const std::string& filter, const std::string& dir,
                                       const std::string&, int) override {
        calls.push_back({"saveFile", title, filter});
        initialDirs.push_back(dir);
        return pop(fileAnswers);
    }
    // The starting folder goes to initialDirs rather than into the Call.
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& dir) override {
        calls.push_back({"chooseFolder", caption, ""});
        initialDirs.push_back(dir);
        return pop(folderAnswers);
    }
    std::optional<FontSpec> chooseFont(const FontSpec&) override {
        calls.push_back({"chooseFont", "", ""});
        return pop(fontAnswers);
    }
    std::optional<uint32_t> chooseColor(uint32_t) override {
        calls.push_back({"chooseColor", "", ""});
        return pop(colorAnswers);
    }
    bool printSetup(QPrinter& printer, int, int) override {
        calls.push_back({"printSetup", "", ""});
        if (printAnswer && printChoice) printChoice(printer);
        return printAnswer;
    }

    // Texts of all message boxes and simple messages, in order.
    std::vector<std::string> texts() const {
        // Input, file, folder, font, colour and print calls are left out, so this lists only the
        // texts shown as messages.
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.kind == "message" || c.kind == "showMessage") out.push_back(c.text);
        return out;
    }

private:
    template <class T>
    static std::optional<T> pop(std::deque<std::optional<T>>& q) {
        // An empty queue means cancel for every dialog except message, which falls back to its own
        // default instead.
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
};
