// mpxpack: writes an "MPX" pack archive for the engine library.
//
//   mpxpack [-z | -l] OUTPUT FILE[=NAME]...
//
// -z compresses with zlib (default), -l with LZO1X. NAME is the entry name
// (default: FILE as given); the engine finds entries by lower-case names.
// A password is read from the environment variable MPX_PASSWORD, never from
// the command line, where other users could read it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "mpxwriter.h"

static int Usage() {
    std::fprintf(stderr, "usage: mpxpack [-z | -l] OUTPUT FILE[=NAME]...\n");
    return 2;
}

int main(int argc, char** argv) {
    uint8_t method = 0;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string opt = argv[i];
        if (opt == "-z")
            method = 0;
        else if (opt == "-l")
            method = 1;
        else
            return Usage();
    }
    if (argc - i < 1)
        return Usage();
    std::string output = argv[i++];
    std::vector<mpx::Input> inputs;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        std::string file = eq == std::string::npos ? arg : arg.substr(0, eq);
        std::string name = eq == std::string::npos ? arg : arg.substr(eq + 1);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mpxpack: cannot read %s\n", file.c_str());
            return 1;
        }
        mpx::Input entry{name, {std::istreambuf_iterator<char>(in), {}}};
        inputs.push_back(std::move(entry));
    }
    const char* password = std::getenv("MPX_PASSWORD");
    std::string error;
    if (!mpx::Write(output, inputs, method, password ? password : "", &error)) {
        std::fprintf(stderr, "mpxpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
