#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel {
namespace test {

// Writes a JSON text as the older binary tree image: objects get their own
// descriptor with one attribute per member, every value is stored as text
// (true as "1", false as "0"), children are consecutive nodes. `deflate`
// stores the body compressed.
std::vector<uint8_t> binaryJsonImage(const std::string& jsonText, bool deflate = false);

// Byte offsets inside an image, for tests that corrupt one.
constexpr size_t kInflatedSizeAt = 64;
constexpr size_t kCompressedSizeAt = 68;
constexpr size_t kNodeAreaAt = 80;
constexpr size_t kStringPoolAt = 84;

uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t at);
void writeLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);

}  // namespace test
}  // namespace tessel
