// orvane-gen: writes a synthetic leveling record, for trying the pipeline on volume.
//   orvane-gen gsi8|gsi16|dat|dat-raar|gsi8-abf|dat-abf|dat-abffb SPANS FILE [SEED]
// The last three are records of levels set to an alternating method (every second station
// measured foresight first), with intermediate sights.
#include "Core/Common/FileSystem.h"
#include "bench/RecordGenerator.h"

#include <iostream>
#include <limits>
#include <optional>
#include <string>

int main(int argc, char **argv) {
    const char *usage =
        "usage : orvane-gen gsi8|gsi16|dat|dat-raar|gsi8-abf|dat-abf|dat-abffb PORTÉES FICHIER [GRAINE]\n";
    if (argc < 4) {
        std::cerr << usage;
        return 2;
    }
    const std::string kind = argv[1];
    RecordOptions o;
    if (!recordKindFromName(kind, o.kind)) {
        std::cerr << "type de relevé inconnu : " << kind << "\n";
        return 2;
    }
    const std::optional<std::size_t> spans = countArgument(argv[2]);
    if (!spans) {
        std::cerr << "nombre de portées illisible : " << argv[2] << "\n" << usage;
        return 2;
    }
    o.spans = *spans;
    if (argc > 4) {
        const std::optional<std::size_t> seed = countArgument(argv[4]);
        if (!seed || *seed > std::numeric_limits<unsigned>::max()) {
            std::cerr << "graine illisible : " << argv[4] << "\n" << usage;
            return 2;
        }
        o.seed = static_cast<unsigned>(*seed);
    }
    if (argc > 5) {
        std::cerr << "argument inattendu : " << argv[5] << "\n" << usage;
        return 2;
    }
    writeFileAtomically(argv[3], generateRecord(o).text);
    return 0;
}
