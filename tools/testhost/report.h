// The report testhost writes: one "key value" line per fact, flushed at once so that a run
// cut short by a time-out still leaves what happened before.
#pragma once

#include <cstdio>
#include <string>

namespace corvex::testhost {

class Report {
public:
    explicit Report(std::FILE* out) : out_(out) {}
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    void Line(const std::string& key, const std::string& value) {
        std::fprintf(out_, "%s%s %s\n", prefix_.c_str(), key.c_str(), Escape(value).c_str());
        std::fflush(out_);
    }
    void Line(const std::string& key, long long value) { Line(key, std::to_string(value)); }

    // Control characters as \r, \n, \t or \xNN, so every fact stays on one line.
    static std::string Escape(const std::string& text) {
        std::string out;
        for (unsigned char c : text) {
            if (c == '\r') out += "\\r";
            else if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else if (c == '\\') out += "\\\\";
            else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else out += static_cast<char>(c);
        }
        return out;
    }

private:
    std::FILE* out_;
    std::string prefix_;
};

}  // namespace corvex::testhost
