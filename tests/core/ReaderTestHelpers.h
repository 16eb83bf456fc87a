#pragma once

// Short pictures of what a record reader built, shared by the GSI and DAT reader tests.

#include "Core/Formats/DAT/DAT.h"
#include "Core/Nivellement/CheminementNiv.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <map>
#include <sstream>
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
    dat.parse_niv(diags);
    return {*dat.contenu_niv, diags.lines(), dat.notices};
}

// What a record states, read straight from its text without the readers: the heights the
// level wrote (GSI word 83, DAT "Z") and the staff readings it took.
struct StatedReading {
    std::string point;
    std::string value; // metres, five decimals
};

struct RecordStatements {
    std::map<std::string, std::vector<double>> heights; // every height stated for a point
    std::vector<StatedReading> readings;
};

inline std::vector<std::string> splitOn(const std::string &text, char sep) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, sep))
        out.push_back(piece);
    return out;
}

inline std::vector<std::string> wordsOf(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

inline void addHeight(RecordStatements &s, const std::string &point, double h) {
    std::vector<double> &known = s.heights[point];
    if (std::none_of(known.begin(), known.end(), [&](double k) { return std::abs(k - h) < 1e-9; }))
        known.push_back(h);
}

// `format` is "GSI" or "DAT".
inline RecordStatements recordStatements(const std::string &text, const std::string &format) {
    RecordStatements s;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (format == "GSI") {
            if (!line.empty() && line.front() == '*')
                line.erase(0, 1);
            std::string point;
            for (const std::string &w : wordsOf(line)) {
                if (w.size() < 8 || (w[6] != '+' && w[6] != '-'))
                    continue;
                std::string index = w.substr(0, 3);
                index.erase(std::remove(index.begin(), index.end(), '.'), index.end());
                const std::string data = w.substr(7);
                const double coeff = w[5] == '8' ? 1e-5 : w[5] == '6' ? 1e-4 : 1e-3;
                const double value = (w[6] == '-' ? -1 : 1) * std::strtod(data.c_str(), nullptr) * coeff;
                if (index.rfind("11", 0) == 0 && point.empty()) {
                    point = data.substr(std::min(data.find_first_not_of('0'), data.size() - 1));
                } else if (index.rfind("83", 0) == 0) {
                    addHeight(s, point, value);
                } else if (index == "331" || index == "332" || index == "333" || index == "335" ||
                           index == "336") {
                    s.readings.push_back({point, fmt::format("{:.5f}", value)});
                }
            }
        } else {
            const std::vector<std::string> fields = splitOn(line, '|');
            if (fields.size() < 6)
                continue;
            const std::vector<std::string> type = wordsOf(fields[2]);
            if (type.size() < 2 || type[0] != "KD1" || type[1].find("#####") != std::string::npos)
                continue;
            const std::vector<std::string> reading = wordsOf(fields[3]);
            const std::vector<std::string> height = wordsOf(fields[5]);
            if (reading.size() == 3 && reading[2] == "m" &&
                (reading[0] == "Rb" || reading[0] == "Rf" || reading[0] == "Rz" || reading[0] == "Lr" ||
                 reading[0] == "Lv" || reading[0] == "Lz"))
                s.readings.push_back(
                    {type[1], fmt::format("{:.5f}", std::strtod(reading[1].c_str(), nullptr))});
            if (height.size() == 3 && height[0] == "Z" && height[2] == "m")
                addHeight(s, type[1], std::strtod(height[1].c_str(), nullptr));
        }
    }
    return s;
}

// The height differences of an observation table that do not equal, to 0.01 mm, the
// difference of the heights the record states for their two points; one line each.
inline Strings heightDifferencesOffTheRecord(const DNTable &table, const RecordStatements &record) {
    Strings off;
    for (const auto &[number, dns] : table)
        for (const Denivelee &dn : dns) {
            const auto from = record.heights.find(dn.origin.value_or(""));
            const auto to = record.heights.find(dn.target.value_or(""));
            bool agrees = false;
            if (from != record.heights.end() && to != record.heights.end() && dn.value)
                for (double a : from->second)
                    for (double b : to->second)
                        agrees = agrees || std::abs(b - a - *dn.value) <= 1e-5 + 1e-9;
            if (!agrees)
                off.push_back(fmt::format("{} {} -> {} : {:.5f}", number, dn.origin.value_or("?"),
                                          dn.target.value_or("?"), dn.value.value_or(NAN)));
        }
    return off;
}

// The readings of the record that are neither in the field book's text nor named in a
// WARNING line; one "point value" line each.
inline Strings readingsLost(const RecordStatements &record, const std::string &carnetText,
                            const Strings &diags) {
    std::multimap<std::string, std::string> written; // point -> reading, as the field book shows them
    std::istringstream in(carnetText);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = wordsOf(line);
        if (w.size() < 4 || line[0] == '*' || line[0] == '#' || w[0] == "Id")
            continue;
        for (int k = 1; k <= 3; ++k)
            if (w[k] != "nan")
                written.emplace(w[0], w[k]);
    }
    Strings lost;
    for (const StatedReading &r : record.readings) {
        auto [first, last] = written.equal_range(r.point);
        const auto found = std::find_if(first, last, [&](const auto &e) { return e.second == r.value; });
        if (found != last) {
            written.erase(found);
            continue;
        }
        const bool named = std::any_of(diags.begin(), diags.end(), [&](const std::string &d) {
            return d.rfind("WARNING", 0) == 0 &&
                   (" " + d + " ").find(" " + r.point + " ") != std::string::npos;
        });
        if (!named)
            lost.push_back(r.point + " " + r.value);
    }
    return lost;
}

} // namespace readertest
