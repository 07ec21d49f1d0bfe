// The writer of a case's rich-text remark file from its plain remark text. The store has no
// widgets, so the program hands its rich-text writer to the store it makes; a store without one
// writes no remark files and converts no legacy file (nothing is lost, it is only left for later).
// Reading a remark file as plain text needs no widgets: rtf::PlainText.
#pragma once

#include <string>

class IRemarkWriter {
public:
    virtual ~IRemarkWriter() = default;
    // A document the remark pane reads back as this text.
    virtual std::string ToRtf(const std::string& plain) const = 0;
};
