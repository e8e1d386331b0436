// Configuration files from outside run through the console. The input is
// split at lines of "---" into a.cfg, b.cfg, c.cfg ... of a scratch folder,
// and a.cfg is executed there, so "exec b.cfg" and
// files executing one another are reached. Every command kind is registered.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log_capture.h"
#include "rqConsole.h"
#include "rqEngine.h"
#include "temp_dir.h"

namespace {

int32_t g_int = 0;
double g_double = 0;
char* g_text = nullptr;
void Proc(const char*) {}

// exec stays inside the scratch folder: a line whose command is exec and
// whose argument names another folder is not run.
bool ExecLeavesTheFolder(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0')
            ++end;
        size_t i = start;
        while (i < end && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
        std::string word = text.substr(i, std::min<size_t>(5, end - i));
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((word == "exec" || word == "exec ") &&
            text.substr(i, end - i).find_first_of("/\\") != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempDir dir;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (ExecLeavesTheFolder(text))
        return 0;

    std::vector<std::string> files;
    size_t start = 0;
    for (char name = 'a'; name <= 'e'; ++name) {
        size_t cut = text.find("\n---\n", start);
        files.push_back(std::string(1, name) + ".cfg");
        WriteFile(dir / files.back(),
                  text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 5;
    }

    static rqTexture font{};
    rq::Engine().viewport = rq::Viewport{0, 0, 640, 480};
    rqConsoleCreate(&font, 0, 0xFFFFFF);
    rqConsoleRegCmd("proc", reinterpret_cast<void*>(&Proc), rqCmdProc);
    rqConsoleRegCmd("int", &g_int, rqCmdInteger);
    rqConsoleRegCmd("double", &g_double, rqCmdDouble);
    rqConsoleRegCmd("text", &g_text, rqCmdText);
    // The scratch folder is the current folder only while the input runs:
    // the fuzzer reads its corpus by relative names between runs.
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back >= 0 && ::chdir(dir.path.c_str()) == 0) {
        rqConsoleExecFile("a.cfg");
        rq::console::Geometry(); // the frame's one rebuild
        if (::fchdir(back) != 0)
            __builtin_trap();
    }
    if (back >= 0)
        ::close(back);
    rq::console::Release();
    for (const std::string& f : files)
        ::unlink((dir / f).c_str());
    testlog::Clear();
    return 0;
}
