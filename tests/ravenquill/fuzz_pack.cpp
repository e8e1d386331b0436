// Archives from outside: opened without a password and with the one they
// carry, listed, looked up (as stored and folded), loaded by name and by entry
// pointer, and extracted whole and by a list of names into a scratch folder.
// Nothing may be written outside that folder and extraction makes no folders.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "log_capture.h"
#include "rqPack.h"

namespace fs = std::filesystem;

namespace {

// <base>/box/out is where extraction goes; <base> and <base>/box hold nothing
// else, so anything written beside them escaped.
struct Scratch {
    fs::path base, box, out, archive;
    Scratch() {
        fs::path tmp = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        base = tmp / ("rqpack_fuzz." + std::to_string(getpid()));
        box = base / "box";
        out = box / "out";
        archive = box / "in.mpx";
        fs::create_directories(out);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
};

void Check(const Scratch& s) {
    for (auto& e : fs::directory_iterator(s.base))
        if (e.path() != s.box)
            std::abort();
    for (auto& e : fs::directory_iterator(s.box))
        if (e.path() != s.out && e.path() != s.archive)
            std::abort();
    for (auto& e : fs::directory_iterator(s.out))
        if (!e.is_regular_file() || e.is_symlink())
            std::abort();
    for (auto& e : fs::directory_iterator(s.out))
        fs::remove(e.path());
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

void Exercise(const Scratch& s) {
    const std::string path = s.archive.string();
    const std::string out = s.out.string() + "/";
    std::vector<std::string> names = Split(rqPackGetFileList(path.c_str(), '\n'));
    for (const std::string& name : names) {
        rqPackEntry* e = nullptr;
        if (rqPackFileExists(path.c_str(), name.c_str(), &e) && e) {
            uint32_t n = 0;
            rqPackLoadInMem(path.c_str(), nullptr, &n, e);
            rqPackReset(1);
        }
        std::string upper = name;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        uint32_t n = 0;
        rqPackLoadInMem(path.c_str(), upper.c_str(), &n, nullptr);
        rqPackReset(1);
    }
    rqPackExtractFiles(path.c_str(), nullptr, -1, out.c_str());
    Check(s);
    // By name: the first few stored names as given, and names that try to leave.
    std::vector<std::string> wanted(names.begin(),
                                    names.begin() + std::min<size_t>(names.size(), 4));
    wanted.push_back("../escape");
    wanted.push_back("/tmp/escape");
    std::vector<rqTypedArg> args;
    for (const std::string& w : wanted)
        args.push_back({reinterpret_cast<intptr_t>(w.c_str()), rqArgText});
    rqPackExtractFiles(path.c_str(), args.data(), static_cast<int32_t>(args.size()) - 1,
                       out.c_str());
    Check(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Scratch s;
    FILE* f = std::fopen(s.archive.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    rqPackReset(0);
    Exercise(s);
    // Again with the password the header carries, so locked archives open.
    if (size >= 4 && data[0] == 'M' && data[1] == 'P' && data[2] == 'X') {
        std::string password;
        for (size_t i = 0; i < data[3] && 4 + i < size && data[4 + i] != kPackScrambleKey; ++i)
            password += static_cast<char>(data[4 + i] ^ kPackScrambleKey);
        rqPackReset(0);
        rqPackSetPassword(password.c_str());
        Exercise(s);
    }
    rqPackReset(0);
    testlog::Take();
    return 0;
}
