// The whole road of a record: GSI or DAT record (by the parity of the first byte) to field book, field book
// to observation file, observation file read back. A value error may end it at any step,
// but what the program wrote itself must always read back.
#include "FuzzSupport.h"

#include "Core/Common/Errors.h"
#include "Core/Conversion/Conversion.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A file the program wrote that it cannot read back: the fault this harness looks for.
[[noreturn]] void unreadable(const std::string &what, const std::string &filePath) {
    std::fprintf(stderr, "Le %s écrit par le programme ne se relit pas : %s\n", what.c_str(), filePath.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool gsi = (data[0] & 1) == 1; // "G" (odd) or "D" (even) in the seeds
    const std::string format = gsi ? "GSI" : "DAT";
    const std::string record = fuzz::writeInput(gsi ? "ligne.GSI" : "ligne.DAT", data + 1, size - 1);
    std::remove(fuzz::path("ligne.carnet").c_str());
    std::remove(fuzz::path("ligne.obs").c_str());

    std::unique_ptr<File> source = fuzz::open(format, record);
    if (!fuzz::parses(*source))
        return 0;
    std::string carnetPath;
    try {
        const StepResult step = writeDestination(*source, format, "carnet");
        if (!step.writtenPath)
            return 0; // nothing readable: refused with a message, nothing written
        carnetPath = *step.writtenPath;
    } catch (const ValueError &) {
        return 0; // a model the field book cannot hold, refused with a message
    }
    std::unique_ptr<File> carnet = fuzz::open("carnet", carnetPath);
    if (!fuzz::parses(*carnet))
        unreadable("carnet", carnetPath);
    std::string obsPath;
    try {
        const StepResult step = writeDestination(*carnet, "carnet", "obs");
        if (!step.writtenPath)
            return 0; // a field book without traverse: refused with a message, nothing written
        obsPath = *step.writtenPath;
    } catch (const ValueError &) {
        return 0;
    }
    std::unique_ptr<File> obs = fuzz::open("obs", obsPath);
    if (!fuzz::parses(*obs))
        unreadable("fichier d'observations", obsPath);
    return 0;
}
