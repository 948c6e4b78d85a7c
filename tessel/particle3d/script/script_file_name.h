#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>

namespace tessel {

// The name of the script a token or node came from. Copies share one
// string, so a script of a million short tokens holds its name once rather
// than once per token and node.
class PSScriptFileName {
public:
    PSScriptFileName() = default;
    // Implicit, so that a node can be named from a plain string.
    PSScriptFileName(std::string name) : _name(std::make_shared<const std::string>(std::move(name))) {}
    PSScriptFileName(const char* name) : PSScriptFileName(std::string(name ? name : "")) {}

    const std::string& str() const { return _name ? *_name : empty(); }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }

private:
    static const std::string& empty() {
        static const std::string none;
        return none;
    }

    std::shared_ptr<const std::string> _name;
};

inline bool operator==(const PSScriptFileName& a, const PSScriptFileName& b) { return a.str() == b.str(); }
inline bool operator==(const PSScriptFileName& a, const std::string& b) { return a.str() == b; }
inline bool operator==(const PSScriptFileName& a, const char* b) { return a.str() == b; }
inline std::ostream& operator<<(std::ostream& out, const PSScriptFileName& name) { return out << name.str(); }

}  // namespace tessel
