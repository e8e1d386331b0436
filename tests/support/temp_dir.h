// A scratch folder removed with its contents at the end of a test, and whole
// files read and written in one call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Creates a unique folder from the test.XXXXXX template under the system temporary folder, and
// path stays empty if mkdtemp fails. Copying is deleted so that only one object removes the
// folder.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "test.XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // Errors go into ec and are ignored, so the destructor never throws.
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Joins a name under the folder and returns a string ready for C calls. For example, dir /
    // "a/b.txt" gives "<path>/a/b.txt".
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Reads the whole file in binary mode. A missing or unreadable file gives an empty result, and so
// does ReadText below.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the file's folders as needed and replaces the file.
inline void WriteFile(const std::string& path, std::string_view bytes) {
    // Folder creation errors are ignored. If the file then cannot be opened, the write does
    // nothing and nothing is reported.
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Views the same bytes as chars and forwards them to the string_view overload.
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Names in a folder, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    // directory_iterator skips "." and ".." and throws if dir cannot be opened. Only file names
    // are kept, so results compare directly against literals.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
