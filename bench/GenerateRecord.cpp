// orvane-gen: writes a synthetic leveling record, for trying the pipeline on volume.
//   orvane-gen gsi8|gsi16|dat|dat-raar SPANS FILE [SEED]
#include "Core/Common/FileSystem.h"
#include "bench/RecordGenerator.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    if (argc < 4) {
        std::cerr << "usage : orvane-gen gsi8|gsi16|dat|dat-raar PORTÉES FICHIER [GRAINE]\n";
        return 2;
    }
    const std::string kind = argv[1];
    RecordOptions o;
    if (kind == "gsi8")
        o.kind = RecordKind::GSI8;
    else if (kind == "gsi16")
        o.kind = RecordKind::GSI16;
    else if (kind == "dat")
        o.kind = RecordKind::DAT_RA;
    else if (kind == "dat-raar")
        o.kind = RecordKind::DAT_RAAR;
    else {
        std::cerr << "type de relevé inconnu : " << kind << "\n";
        return 2;
    }
    o.spans = std::strtoull(argv[2], nullptr, 10);
    if (argc > 4)
        o.seed = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    writeFileAtomically(argv[3], generateRecord(o).text);
    return 0;
}
