#include "Core/Platform/Platform.h"

// What is the same on every system, made of the calls of PosixPlatform.cpp or WindowsPlatform.cpp.
namespace platform {

bool writeAll(int fd, const char *p, std::size_t n) {
    while (n > 0) {
        const long long k = writeSome(fd, p, n);
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

} // namespace platform
