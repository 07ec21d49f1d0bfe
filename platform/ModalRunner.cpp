/*
 * Chooses how a modal window runs: a hook under its objectName, else under its class name, else
 * the fallback hook, else rejection while headless, else a real exec().
 */
#include "platform/ModalRunner.h"

#include <QDialog>
#include <map>

namespace modal {
namespace {
std::map<std::string, Hook>& hooks() {
    static std::map<std::string, Hook> h;
    return h;
}
bool g_headless = false;
Hook g_fallback;
}  // namespace

int exec(QDialog* dlg) {
    auto& h = hooks();
    auto it = h.find(dlg->objectName().toStdString());
    // An objectName with no hook, empty ones included, falls back to the class name.
    if (it == h.end()) it = h.find(dlg->metaObject()->className());
    if (it != h.end()) {
        int r = it->second(dlg);
        // Stored so the dialog's result() matches what exec returns.
        dlg->setResult(r);
        return r;
    }
    if (g_fallback) {
        int r = g_fallback(dlg);
        dlg->setResult(r);
        return r;
    }
    if (g_headless) return QDialog::Rejected;
    return dlg->exec();
}

void setHook(const std::string& windowName, Hook hook) { hooks()[windowName] = std::move(hook); }
void clearHooks() {
    hooks().clear();
    g_fallback = nullptr;
}
void setHeadless(bool on) { g_headless = on; }
void setFallbackHook(Hook hook) { g_fallback = std::move(hook); }

}  // namespace modal
