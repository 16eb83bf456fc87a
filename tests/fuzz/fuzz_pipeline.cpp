// The whole road of a record: GSI or DAT record (by the parity of the first byte) to field book, field book
// to observation file, observation file read back. A value error may end it at any step,
// but what the program wrote itself must always read back.
#include "FuzzSupport.h"

#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Errors.h"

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

    // Each step written while its source is read, as the tool and the window convert.
    RunContext &run = fuzz::run();
    const CommandOutcome done =
        convert(loadSource(record, format, fuzz::config(), run), {"carnet", "obs"}, false, fuzz::config(), run);
    if (done.written.empty())
        return 0; // a value error, nothing readable, or a model the field book cannot hold
    const std::string carnetPath = done.written[0];
    std::unique_ptr<File> carnet = fuzz::open("carnet", carnetPath);
    if (!fuzz::parses(*carnet))
        unreadable("carnet", carnetPath);
    if (done.written.size() < 2)
        return 0; // a field book without traverse, or a height difference the file cannot hold
    const std::string obsPath = done.written[1];
    std::unique_ptr<File> obs = fuzz::open("obs", obsPath);
    if (!fuzz::parses(*obs))
        unreadable("fichier d'observations", obsPath);
    return 0;
}
