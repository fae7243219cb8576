/*
 * Walks every descendant of a container depth-first to set its enabled state. It also runs a
 * settings save and reports a failure in an error box instead of throwing: the std::exception
 * text, or a fixed message for anything else.
 */
#include "ui/dialog_support.h"

#include <exception>

#include "platform/messages.h"

namespace corvex::ui {

void EnableControlsIn(Widget& container, bool enabled) {
    for (Widget* child : container.Children()) {
        child->SetEnabled(enabled);
        EnableControlsIn(*child, enabled);
    }
}

bool SaveSettingsShowingErrors(const std::function<void()>& save) {
    try {
        save();
        return true;
    } catch (const std::exception& error) {
        platform::ShowErrorMessage(error.what());
    } catch (...) {
        platform::ShowErrorMessage("Unable to save the settings.");
    }
    return false;
}

}  // namespace corvex::ui
