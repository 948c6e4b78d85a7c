#pragma once

#include <string>
#include <vector>

#include "tessel/core/log.h"

namespace tessel::test {

// The log lines written while it lives. The director's console takes the
// log when the director is made: a test with a director makes this after it.
class LogLines {
public:
    LogLines() {
        sink() = &_lines;
        setLogForwarder([](const char* line) { sink()->push_back(line); });
    }
    ~LogLines() {
        setLogForwarder(nullptr);
        sink() = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // How many lines hold the text.
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (const std::string& line : _lines) n += line.find(text) != std::string::npos;
        return n;
    }
    size_t total() const { return _lines.size(); }
    // Every line, one a line, for a failure's message.
    std::string all() const {
        std::string text;
        for (const std::string& line : _lines) text += line + "\n";
        return text;
    }

private:
    static std::vector<std::string>*& sink() {
        static std::vector<std::string>* lines = nullptr;
        return lines;
    }
    std::vector<std::string> _lines;
};

}  // namespace tessel::test
