// INI files with the rules of the Windows profile functions, on which the
// engine's INI exports and saved settings rely:
// - section and key names compare without regard to ASCII case, and after
//   spaces and tabs around them are dropped;
// - a value loses the spaces and tabs around it, then one pair of matching
//   quotes ('...' or "...") around it;
// - lines starting with ';' are comments; the first of two equal keys wins;
// - writing replaces the key's line, or adds "key=value" after the section's
//   last entry, or adds the section at the end; other lines stay as they were;
// - a nil value deletes the key, a nil key the whole section;
// - reading with a nil section gives the first section name, with a nil key
//   the first key name of the section (the head of the Windows name lists).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rq::profile {

// The value of key in section of an INI text; nullopt when it is missing.
std::optional<std::string> Get(std::string_view text, const char* section, const char* key);
// Applies one write to an INI text. False when the text stays as it was (no
// section given, or nothing to delete).
bool Set(std::string& text, const char* section, const char* key, const char* value);
// A value read as an integer: optional sign, decimal digits or 0x and hex
// digits, stopping at the first other character; 32-bit wrap-around.
int32_t ToInt(std::string_view value);

// File forms. A missing or unreadable file reads as empty, and so does
// anything but a regular file (a FIFO, a folder, a device), which is never
// opened in a way that could block.
std::optional<std::string> ReadString(const std::string& path, const char* section,
                                      const char* key);
// False when the file could not be written (the old file is then untouched):
// *error then receives the errno value of the failure (EISDIR for a folder,
// EINVAL for anything else that is no regular file). False with error 0 when
// there was nothing to write (no section given).
bool WriteString(const std::string& path, const char* section, const char* key, const char* value,
                 int* error = nullptr);

} // namespace rq::profile
