// The folder of the portable tools, "data\tools" until a program sets another.
#pragma once

#include <string>

void SetupPortableToolsDir(const std::string& path);
const std::string& PortableToolsDir();
