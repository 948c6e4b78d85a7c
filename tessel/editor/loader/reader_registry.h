#pragma once

namespace studio {

// Registers every reader class of the scene files with the object factory
// under its class name followed by "Reader" (names already registered keep
// their records). Runs when the program starts; the loader and the converter
// context run it again, which changes nothing.
void registerNodeReaders();
// The readers the XML converters use; the same set as registerNodeReaders.
void registerConverterReaders();

}  // namespace studio

namespace studio {
// The widget readers and widget classes of the older widget files.
void registerWidgetFileClasses();
}  // namespace studio
