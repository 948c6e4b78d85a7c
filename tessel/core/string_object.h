#pragma once

#include <cstdarg>
#include <string>

#include "tessel/core/ref.h"

namespace tessel {

class __String;

// Operations on the engine's boxed values; only strings exist so far.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __String* string) = 0;
};

// A reference-counted string, kept for the scene readers that format
// temporary texts with it.
class __String : public Ref, public Clonable {
public:
    explicit __String(const std::string& text = std::string());
    ~__String() override = default;

    // A new autoreleased object holding a copy of `text`.
    static __String* create(const std::string& text);
    // A new autoreleased object with the formatted text (at most 102399
    // characters); the text is empty when formatting could not run.
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // False, with the text unchanged, when the work buffer cannot be had.
    bool initWithFormatAndValist(const char* format, va_list args);

    const char* getCString() const { return _string.c_str(); }

    // Same bytes; false for null and for objects that are not strings.
    virtual bool isEqual(const Ref* other) const;
    virtual void acceptVisitor(DataVisitor& visitor) const;
    __String* clone() const override;

private:
    std::string _string;
};

}  // namespace tessel
