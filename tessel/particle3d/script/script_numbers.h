#pragma once

#include <string>

// Numbers in script atoms, read the way the script language always read them
// (leading blanks skipped, a number prefix taken, "10abc" reads 10) but in the
// C locale whatever the process locale, and with defined results out of
// range: integers saturate, floats become ±infinity.
namespace tessel::script_numbers {

// False when the text does not start with a number.
bool readFloat(const std::string& text, float& out);
bool readInt(const std::string& text, int& out);
// A negative number within range wraps around ("-1" reads 4294967295); one
// beyond the 32-bit range either way reads 4294967295.
bool readUInt(const std::string& text, unsigned& out);

}  // namespace tessel::script_numbers
