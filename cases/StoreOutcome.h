// How a store operation, or a step of it, ended: the one way the case store tells it. Done; refused,
// the row under the id being no longer the case the caller read (another program replaced the file
// or changed the case: the caller reads its cases again); failed, with the cause in the user's words;
// or given up by the user (取消, a worker told to stop), after which nothing more is said. A refusal
// or a failure carries the text to show, so none may go unlooked at. TWriteResult is named for the
// writes the window tells of; reads, the write turn and waits tell theirs with it too.
#pragma once

#include <string>
#include <utility>

// What a wait given up by the user leaves as its text, for a caller that shows texts alone.
inline constexpr const char* kGivenUpText = "已取消等待另一个程序放开案例数据";

class [[nodiscard]] TWriteResult {
public:
    enum class Outcome { Done, Refused, Failed, GivenUp };
    TWriteResult() = default;
    static TWriteResult Refuse(std::string why) { return TWriteResult(Outcome::Refused, std::move(why)); }
    static TWriteResult Fail(std::string why) { return TWriteResult(Outcome::Failed, std::move(why)); }
    static TWriteResult GiveUp(std::string why = kGivenUpText) { return TWriteResult(Outcome::GivenUp, std::move(why)); }

    Outcome What() const { return outcome_; }
    bool Done() const { return outcome_ == Outcome::Done; }
    bool Refused() const { return outcome_ == Outcome::Refused; }
    bool GivenUp() const { return outcome_ == Outcome::GivenUp; }
    explicit operator bool() const { return Done(); }
    const std::string& Message() const { return message_; }

private:
    TWriteResult(Outcome outcome, std::string message) : outcome_(outcome), message_(std::move(message)) {}
    Outcome outcome_ = Outcome::Done;
    std::string message_;
};
