/*
 * One process-wide folder, held in a function-local static that is created on first use.
 */
#include "dportabletools.h"

namespace {

std::string& ToolsDir() {
    static std::string dir = "data\\tools";
    return dir;
}

} // namespace

void SetupPortableToolsDir(const std::string& path) {
    ToolsDir() = path;
}

const std::string& PortableToolsDir() {
    return ToolsDir();
}
