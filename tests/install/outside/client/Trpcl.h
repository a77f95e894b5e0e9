#pragma once

// A header of the outside program with the same folder and name as one of the
// library's: the library's are reached as <linkor/...>, so both can be used.
namespace outside {
inline const char* Greeting() {
    return "outside's own client/Trpcl.h";
}
}  // namespace outside
