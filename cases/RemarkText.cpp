#include "cases/RemarkText.h"

namespace remark_text {
namespace {
Converter& installed() {
    static Converter c;
    return c;
}
}  // namespace

void Install(Converter converter) { installed() = std::move(converter); }

bool Installed() { return installed().toRtf && installed().toPlain; }

std::string ToRtf(const std::string& plain) { return installed().toRtf ? installed().toRtf(plain) : std::string(); }

std::string ToPlain(const std::string& rtf) { return installed().toPlain ? installed().toPlain(rtf) : std::string(); }

}  // namespace remark_text
