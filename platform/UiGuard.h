// Runs an event handler so that no exception leaves it: one that escapes is shown in an error box
// (through dialogs()) and the program goes on.
#pragma once

#include <exception>

#include "platform/SystemCause.h"
#include "platform/UiDialogs.h"

template <class Handler>
void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs().error(system_cause::OfException(e));
    } catch (...) {
        dialogs().error("");
    }
}
