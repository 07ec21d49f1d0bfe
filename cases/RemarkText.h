// The converter between a case's plain remark text and its rich-text remark file. The store has no
// widgets, so the program installs its rich-text codec here at start; without one, the store writes
// no remark files and converts no legacy file (nothing is lost, it is only left for later).
#pragma once

#include <functional>
#include <string>

namespace remark_text {

struct Converter {
    std::function<std::string(const std::string& plain)> toRtf;  // a document the remark pane reads back
    std::function<std::string(const std::string& rtf)> toPlain;  // paragraphs joined with CR LF
};

void Install(Converter converter);
bool Installed();
std::string ToRtf(const std::string& plain);
std::string ToPlain(const std::string& rtf);

}  // namespace remark_text
