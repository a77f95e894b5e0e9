// The command line of a benchmark program, beside Google Benchmark's own
// options.
#pragma once

#include <cstring>
#include <optional>
#include <string>

// The value of --name=VALUE among the arguments, or nothing.
inline std::optional<std::string> Option(int argc, char** argv, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') {
            return std::string(argv[i] + length + 1);
        }
    }
    return std::nullopt;
}

// Whether the flag stands alone among the arguments.
inline bool HasFlag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return true;
        }
    }
    return false;
}
