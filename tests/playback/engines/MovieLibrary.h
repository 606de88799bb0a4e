// The movie engine loads its library only while a movie is open: tests look
// at this process's mappings to see whether it is loaded now.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline bool LibraryMapped()
{
    std::ifstream Maps("/proc/self/maps");
    std::stringstream Text;
    Text << Maps.rdbuf();
    return Text.str().find("libmpv.so") != std::string::npos;
}
