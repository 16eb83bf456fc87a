#pragma once

// Short pictures of what a record reader built, shared by the GSI and DAT reader tests.

#include "Core/Formats/DAT/DAT.h"
#include "Core/Nivellement/CheminementNiv.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace readertest {

using Strings = std::vector<std::string>;

// "A->1, 1->B" for the spans of a traverse.
inline std::string spans(const CheminementNiv &c) {
    std::string out;
    for (const PorteeNiv &p : c.portees) {
        if (!out.empty())
            out += ", ";
        out += p.lectArr.idPt.value_or("?") + "->" + p.lectAvt.idPt.value_or("?");
    }
    return out;
}

// "RA: A->1, 1->B", one entry per traverse.
inline Strings traverses(const ContentFileNiv &c) {
    Strings out;
    for (const CheminementNiv &t : c.listeCheminements)
        out.push_back(t.type + ": " + spans(t));
    return out;
}

inline bool hasLineContaining(const Strings &lines, const std::string &part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(part) != l.npos; });
}

// What a DAT record's parse gives: the content, the diagnostic lines, the user notices.
struct ParsedDat {
    ContentFileNiv content;
    Strings diags;
    Strings notices;
};

inline ParsedDat parseDat(const std::string &record, const ordered_json &settings = ordered_json::object()) {
    TempDir dir;
    Config config(writeConfig(dir, settings));
    DAT dat(dir.write("ligne.DAT", record), config);
    CapturedDiagnostics diags;
    dat.parse_niv();
    return {*dat.contenu_niv, diags.lines(), dat.notices};
}

} // namespace readertest
