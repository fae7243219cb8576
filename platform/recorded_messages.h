// Shared record of the error texts shown to the user (used by both backends).
#pragma once

#include <string>

namespace corvex::platform::detail {

void RecordErrorMessage(const std::string& text);

}  // namespace corvex::platform::detail
