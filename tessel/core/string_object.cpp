/*
 * Implements the boxed string: factories hand out autoreleased objects, formatting goes through
 * the shared formatter, and equality, visiting and cloning work on the held text.
 */
#include "tessel/core/string_object.h"

#include "tessel/core/string_utils.h"

namespace tessel {

__String::__String(const std::string& text) : _string(text) {}

__String* __String::create(const std::string& text) {
    auto* object = new __String(text);
    object->autorelease();
    return object;
}

__String* __String::createWithFormat(const char* format, ...) {
    // Starts empty, so the result stays an empty string when the formatter cannot get its buffer.
    __String* object = create(std::string());
    va_list args;
    va_start(args, format);
    object->initWithFormatAndValist(format, args);
    va_end(args);
    return object;
}

bool __String::initWithFormatAndValist(const char* format, va_list args) {
    return detail::formatInto(_string, format, args);
}

bool __String::isEqual(const Ref* other) const {
    const auto* string = dynamic_cast<const __String*>(other);
    return string != nullptr && string->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor) const { visitor.visit(this); }

__String* __String::clone() const { return create(_string); }

}  // namespace tessel
