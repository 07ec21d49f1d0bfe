/*
 * Routes End through a settable function held in a function-local static, and falls back to
 * QCoreApplication::exit while none is set.
 */
#include "app/ProgramEnd.h"

#include <QCoreApplication>

namespace program_end {
namespace {

std::function<void(int)>& seam() {
    static std::function<void(int)> end;
    return end;
}

}  // namespace

void End(int code) {
    if (seam()) seam()(code);
    else QCoreApplication::exit(code);
}

void SetEnd(std::function<void(int code)> end) { seam() = std::move(end); }

}  // namespace program_end
