/*
 * Every error text is recorded, then printed to stderr only while messages are shown; debug lines
 * go to stderr only when CORVEX_TRACE is set.
 */
#include "platform/messages.h"
#include "platform/recorded_messages.h"

#include <cstdio>
#include <cstdlib>

namespace corvex::platform {

void ShowErrorMessage(const std::string& text) {
    detail::RecordErrorMessage(text);
    if (ErrorMessagesShown()) std::fprintf(stderr, "%s\n", text.c_str());
}

void DebugOutput(const std::string& line) {
    if (std::getenv("CORVEX_TRACE") != nullptr) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace corvex::platform
