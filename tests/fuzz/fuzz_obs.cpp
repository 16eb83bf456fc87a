// One input read as a file of format obs and parsed: a value error is a fine end, a crash,
// a sanitizer report or an exception of another kind is not.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file = fuzz::writeInput("ligne.obs", data, size);
    std::unique_ptr<File> object = fuzz::open("obs", file);
    fuzz::parses(*object);
    return 0;
}
