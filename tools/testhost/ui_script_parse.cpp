/*
 * Turns dialog-script text into ScriptAction records and checks each verb's argument count against
 * a fixed table. Text is read line by line, then cut at unquoted ';', then split into words. A
 * line of text can therefore yield several actions, all carrying the same line number. Numeric
 * arguments are only converted later, when the actions run, through detail::Number.
 */
#include "tools/testhost/ui_script.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace corvex::testhost {
namespace {

// Verb, fewest and most arguments.
const std::map<std::string, std::pair<int, int>>& Verbs() {
    // Each entry gives a verb's fewest and most arguments. For example, wait-text takes 2 or 3
    // because its timeout is optional.
    static const std::map<std::string, std::pair<int, int>> verbs = {
        {"wait-visible", {1, 2}}, {"wait-hidden", {1, 2}},  {"wait-text", {2, 3}},
        {"wait-value", {2, 3}},   {"wait-enabled", {1, 2}}, {"click", {1, 1}},
        {"track", {2, 2}},        {"select", {2, 2}},       {"tab", {2, 2}},
        {"type", {2, 2}},         {"keys", {2, 2}},         {"caret", {2, 2}},
        {"enter", {1, 1}},        {"key", {2, 2}},          {"wheel", {2, 2}},
        {"down", {3, 3}},         {"move", {3, 3}},         {"up", {3, 3}},
        {"drag", {5, 5}},         {"close", {1, 1}},        {"read", {1, 1}},
        {"expect", {2, 2}},       {"pause", {1, 1}},        {"windows", {0, 0}},
        {"mark", {1, 1}},
    };
    return verbs;
}

// Splits at spaces, tabs and carriage returns. The '\r' case lets Windows line endings left by
// getline vanish.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // '#' starts a comment only at the start of a word. Inside a word, as in "a#b", it is
        // ordinary text.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        // A quoted word is taken verbatim up to the next '"', so "" yields an empty argument. The
        // next word begins right after the closing quote, even without a space between them.
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) throw std::invalid_argument("unterminated quote");
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

}  // namespace

// std::stoi skips leading whitespace and accepts a sign, so " +5" gives 5. Any trailing
// characters, as in "12ms", make `used` fall short and throw.
int detail::Number(const std::string& text) {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size()) throw std::invalid_argument("not a number: " + text);
    return value;
}

std::vector<ScriptAction> ParseScript(const std::string& text) {
    std::vector<ScriptAction> actions;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // ';' separates actions given on one command line (outside quotes).
        std::vector<std::string> parts(1);
        // Every '"' toggles the state, matching Split's rule that a quote ends at the next '"'. A
        // ';' inside quotes therefore stays in the word.
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ';' && !quoted) {
                parts.emplace_back();
            } else {
                parts.back() += c;
            }
        }
        for (const std::string& part : parts) {
            std::vector<std::string> words;
            try {
                words = Split(part);
            } catch (const std::invalid_argument& error) {
                throw std::invalid_argument("script line " + std::to_string(number) + ": " +
                                            error.what());
            }
            // Parts that are blank or only a comment, such as a trailing ';', add no action.
            if (words.empty()) continue;
            const auto verb = Verbs().find(words[0]);
            const int count = static_cast<int>(words.size()) - 1;
            if (verb == Verbs().end())
                throw std::invalid_argument("script line " + std::to_string(number) +
                                            ": unknown action \"" + words[0] + "\"");
            if (count < verb->second.first || count > verb->second.second)
                throw std::invalid_argument("script line " + std::to_string(number) + ": " +
                                            words[0] + " takes " +
                                            std::to_string(verb->second.first) + " to " +
                                            std::to_string(verb->second.second) + " arguments");
            // The verb is dropped from the arguments, so arguments[0] is the first word after it.
            actions.push_back({words[0], {words.begin() + 1, words.end()}, number});
        }
    }
    return actions;
}

std::string LoadScriptArgument(const std::string& argument) {
    // Only a leading '@' means a file. Binary mode keeps '\r' characters, and Split later treats
    // them as whitespace.
    if (argument.empty() || argument[0] != '@') return argument;
    std::ifstream file(argument.substr(1), std::ios::binary);
    if (!file) throw std::invalid_argument("cannot read script file " + argument.substr(1));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace corvex::testhost
