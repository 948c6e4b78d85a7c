#pragma once

#include <new>

namespace studio {

// The one instance of a stateless reader class: made on first use, never
// destroyed (readers hold nothing a reset would have to drop).
template <typename Reader>
Reader* sharedReader() {
    static Reader* instance = new (std::nothrow) Reader();
    return instance;
}

// Reads an options table as the generated table type of its class.
template <typename Table>
const Table* asTable(const flatbuffers::Table* options) {
    return reinterpret_cast<const Table*>(options);
}

}  // namespace studio

namespace studio {

// A typed table offset as the untyped one the reader interface returns.
template <typename T>
flatbuffers::Offset<flatbuffers::Table> tableOffset(flatbuffers::Offset<T> offset) {
    return flatbuffers::Offset<flatbuffers::Table>(offset.o);
}

// A generated table (or struct-free table pointer) as the untyped table the
// reader interface passes around.
template <typename T>
const flatbuffers::Table* untyped(const T* table) {
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

}  // namespace studio
