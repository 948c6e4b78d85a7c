/*
 * Helpers for the 3D model tests: a path into the test data folder, a byte builder that lays out
 * binary bundles by hand, and a loader that runs every reader of a bundle over one file. bundle()
 * writes a header and a reference table whose offsets point past the table to each section's
 * bytes, so a test can build a well-formed or damaged bundle section by section. readEverything
 * pairs with such files: it drives every reader once, whether or not the load succeeded, and
 * reports only whether the load did.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tessel/3d/bundle3d.h"

namespace tessel::test {

inline std::string modelPath(const std::string& name) {
    const char* dir = std::getenv("TESSEL_TEST_DATA");
    // An unset variable falls back to a folder relative to the working directory, so the models
    // are found only when the tests run from a folder that contains tests/data.
    return std::string(dir ? dir : "tests/data") + "/3d/" + name;
}

// Little-endian bytes of a binary bundle, laid out by hand.
struct Bytes {
    std::string data;

    Bytes& u8(uint8_t v) {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    // These copy the value's bytes in host order, which gives the little-endian layout only on a
    // little-endian machine.
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& floats(std::initializer_list<float> values) {
        for (float v : values) f32(v);
        return *this;
    }
    Bytes& str(const std::string& s) {
        // A string is its length as a 32-bit count and then its characters, with no terminator, so
        // "box" takes 4 + 3 = 7 bytes.
        u32(static_cast<uint32_t>(s.size()));
        data += s;
        return *this;
    }
    Bytes& matrix(const float* m = nullptr) {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // 64 bytes is 16 floats of 4 bytes each; with no matrix given, the identity is written.
        return raw(m ? m : identity, 64);
    }
    Bytes& raw(const void* p, size_t n) {
        data.append(static_cast<const char*>(p), n);
        return *this;
    }
};

struct Section {
    std::string id;
    uint32_t type;
    Bytes bytes;
};

// Header, reference table and sections of a binary bundle.
inline std::string bundle(uint8_t major, uint8_t minor, const std::vector<Section>& sections) {
    Bytes header;
    // Four bytes of magic (its last byte zero), one byte each for the major and minor version, and
    // a 32-bit section count: 10 bytes before the table.
    header.raw("C3B\0", 4).u8(major).u8(minor).u32(static_cast<uint32_t>(sections.size()));
    size_t offset = header.data.size();
    // Each table entry is the id's 4-byte length, its characters, and 8 bytes of type and offset,
    // so the first section starts after the whole table; with one section named "m" it starts at
    // 10 + 4 + 1 + 8 = 23.
    for (const Section& s : sections) offset += 4 + s.id.size() + 8;
    for (const Section& s : sections) {
        header.str(s.id).u32(s.type).u32(static_cast<uint32_t>(offset));
        // Offsets grow by each section's size, so the sections follow one another in table order,
        // as the append below places them.
        offset += s.bytes.data.size();
    }
    for (const Section& s : sections) header.data += s.bytes.data;
    return header.data;
}

// A bundle object destroyed at scope end.
struct BundleHandle {
    Bundle3D* bundle = Bundle3D::createBundle();
    ~BundleHandle() { Bundle3D::destroyBundle(bundle); }
    Bundle3D* operator->() const { return bundle; }
};

// Loads the file and asks all five questions, whether it loaded or not;
// returns whether it loaded.
inline bool readEverything(const std::string& path) {
    BundleHandle b;
    // The readers below run even after a failed load, so each one is exercised on a bundle that
    // holds nothing or only part of a file.
    const bool loaded = b->load(path);
    MeshDatas meshes;
    MaterialDatas materials;
    NodeDatas nodes;
    SkinData skin;
    Animation3DData animation;
    b->loadMeshDatas(meshes);
    b->loadMaterials(materials);
    b->loadNodes(nodes);
    // The empty id and the named "stretch" id are two separate animation lookups; their results
    // are dropped, since only the load's outcome is returned.
    b->loadSkinData("", &skin);
    b->loadAnimationData("", &animation);
    b->loadAnimationData("stretch", &animation);
    return loaded;
}

}  // namespace tessel::test
