#pragma once
// What the host programs share on their command lines: --help is honoured
// wherever it stands, before any other argument is looked at.

#include <string_view>

namespace programs {

inline bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") return true;
    }
    return false;
}

}  // namespace programs
