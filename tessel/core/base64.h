#pragma once

namespace tessel {

// Decodes base64 text (standard alphabet). Bytes outside the alphabet are
// skipped and a '=' ends the text. Returns the decoded length and hands out a
// malloc'd buffer through `out` that the caller frees (also for an empty text,
// which decodes to length 0). On an error returns 0 with `out` null.
unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes into a caller-provided area of at least inLength * 3 / 4 + 1 bytes.
// Returns 0 on success and 1 on an error (a lone character before '=').
int base64DecodeInto(const unsigned char* in, unsigned int inLength, unsigned char* out,
                     unsigned int* outLength);

}  // namespace tessel
