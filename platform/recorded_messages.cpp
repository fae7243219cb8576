/*
 * Keeps one process-wide list of every recorded error text, guarded by a single mutex, and an
 * atomic flag for whether texts are also printed. TakeShownErrorMessages swaps out the whole list
 * and leaves it empty, so each text is returned once.
 */
#include "platform/messages.h"
#include "platform/recorded_messages.h"

#include <atomic>
#include <mutex>

namespace corvex::platform {
namespace {

std::mutex& RecordMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& Recorded() {
    static std::vector<std::string> texts;
    return texts;
}

}  // namespace

namespace detail {

void RecordErrorMessage(const std::string& text) {
    std::lock_guard lock(RecordMutex());
    Recorded().push_back(text);
}

}  // namespace detail

namespace {
// Starts true, so texts are printed until a caller turns this off.
std::atomic<bool> error_messages_shown{true};
}  // namespace

void SetErrorMessagesShown(bool shown) { error_messages_shown = shown; }
bool ErrorMessagesShown() { return error_messages_shown; }

std::vector<std::string> TakeShownErrorMessages() {
    std::lock_guard lock(RecordMutex());
    std::vector<std::string> texts;
    texts.swap(Recorded());
    return texts;
}

}  // namespace corvex::platform
