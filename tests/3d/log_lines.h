/*
 * Collects each line the log forwarder passes on while a LogLines object lives, so a test can
 * count messages afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "tessel/core/log.h"

namespace tessel::test {

// Captures the log lines written while it lives.
struct LogLines {
    // The lambda captures nothing, so it reaches the current list through this static pointer; a
    // second live LogLines would take it over.
    static std::vector<std::string>*& sink() {
        static std::vector<std::string>* lines = nullptr;
        return lines;
    }
    std::vector<std::string> lines;
    LogLines() {
        sink() = &lines;
        setLogForwarder([](const char* line) { sink()->push_back(line); });
    }
    ~LogLines() {
        setLogForwarder(nullptr);
        sink() = nullptr;
    }
    size_t mentioning(const std::string& text) const {
        size_t count = 0;
        for (const std::string& line : lines) count += line.find(text) != std::string::npos;
        return count;
    }
};

}  // namespace tessel::test
