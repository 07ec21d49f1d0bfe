/*
 * Keeps one converter in a function-local static; ToRtf gives an empty string until Install sets
 * its toRtf function.
 */
#include "cases/RemarkText.h"

namespace remark_text {
namespace {
Converter& installed() {
    static Converter c;
    return c;
}
}  // namespace

void Install(Converter converter) { installed() = std::move(converter); }

bool Installed() { return static_cast<bool>(installed().toRtf); }

std::string ToRtf(const std::string& plain) { return installed().toRtf ? installed().toRtf(plain) : std::string(); }

}  // namespace remark_text
