// The writer of a case's rich-text remark file from its plain remark text. The store has no
// widgets, so the program installs its rich-text writer here at start; without one, the store writes
// no remark files and converts no legacy file (nothing is lost, it is only left for later). Reading a
// remark file as plain text needs no widgets: rtf::PlainText.
#pragma once

#include <functional>
#include <string>

namespace remark_text {

struct Converter {
    std::function<std::string(const std::string& plain)> toRtf;  // a document the remark pane reads back
};

void Install(Converter converter);
bool Installed();
std::string ToRtf(const std::string& plain);

}  // namespace remark_text
