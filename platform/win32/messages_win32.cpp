/*
 * Reports errors and debug text through Win32: every error is recorded first and reaches a
 * task-modal message box only when ErrorMessagesShown returns true.
 */
#include "platform/messages.h"
#include "platform/recorded_messages.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

namespace corvex::platform {

void ShowErrorMessage(const std::string& text) {
    detail::RecordErrorMessage(text);
    if (!ErrorMessagesShown()) return;
    MessageBoxW(GetActiveWindow(), win32::Widen(text).c_str(), L"Error",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void DebugOutput(const std::string& line) {
    OutputDebugStringW(win32::Widen(line + "\n").c_str());
}

}  // namespace corvex::platform
