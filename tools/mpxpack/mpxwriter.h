// Writer of "MPX" pack archives, the counterpart of the engine's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpx {

struct Input {
    std::string name; // stored as given; the engine looks names up in lower case
    std::vector<uint8_t> data;
};

// Builds the archive bytes. Method 0 compresses with zlib, 1 with LZO1X; any
// other method byte is written as is with the entries stored raw. Passwords
// longer than 255 bytes are cut to 255. Returns false (with error) for names
// longer than 255 bytes, more than 65535 entries or sizes beyond 32 bits.
bool Build(const std::vector<Input>& inputs, uint8_t method, const std::string& password,
           std::vector<uint8_t>& out, std::string* error = nullptr);

// Builds and writes the archive through a temporary file renamed into place.
bool Write(const std::string& path, const std::vector<Input>& inputs, uint8_t method,
           const std::string& password, std::string* error = nullptr);

} // namespace mpx
