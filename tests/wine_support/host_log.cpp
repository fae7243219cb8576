/*
 * Picks the lines that show a plug-in fault out of a host's log and formats them for a failure
 * message; Joined caps how many of FaultLines' lines are printed.
 */
#include "tests/wine_support/host_log.h"

#include <regex>
#include <sstream>

namespace corvex::wine {

std::vector<std::string> FaultLines(const std::string& log) {
    static const std::regex fault(
        R"((warn|err):heap:|err:seh:|[Uu]nhandled (exception|page fault)|[Ee]xception|\bc0000[0-9a-fA-F]{3}\b)");
    static const std::regex wine_fixme(R"(^[0-9a-fA-F]{4}:fixme:)");
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (!std::regex_search(line, wine_fixme) && std::regex_search(line, fault))
            lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t most) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < most; ++i) text += lines[i] + "\n";
    if (lines.size() > most) text += "... " + std::to_string(lines.size() - most) + " more\n";
    return text;
}

}  // namespace corvex::wine
