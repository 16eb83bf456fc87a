#include "Core/Formats/OBS/Comparison.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/RunContext.h"
#include "Core/Common/Text.h"
#include "Core/Formats/IncludeTree.h"
#include "Core/Formats/OBS/ClosureCheck.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/ToolFiles.h"

#include <cmath>
#include <fmt/format.h>

namespace {

// A figure with a decimal point: the east of a line of adjusted coordinates, never the
// point of a coded line (point names are not written as decimal figures).
bool isDecimalFigure(const std::string &field) {
    return field.find('.') != std::string::npos && parseDecimal(field).has_value();
}

} // namespace

std::optional<std::pair<std::string, std::string>> altitudeOfLine(std::vector<std::string> &fields) {
    if (fields.size() < 4 || fields[0].front() == '*')
        return std::nullopt;
    if (isDecimalFigure(fields[1]))
        return std::make_pair(std::move(fields[0]), std::move(fields[3]));
    if (fields.size() < 5 || fields[0].front() == '-')
        return std::nullopt;
    return std::make_pair(std::move(fields[1]), std::move(fields[4]));
}

AltitudeTable read_base_cor(const std::string &path, RunContext *run) {
    AltitudeTable altitudes;
    // Where each point's altitude was read, to name both lines when a point comes again.
    struct Place {
        std::string path;
        int line;
    };
    std::unordered_map<std::string, Place> places;
    // Include lines ("@b.cor") are followed as the concatenation and the adjustment follow
    // them, each name taken in the folder of the file that holds it.
    const IncludeWalkOptions includes{".cor", IncludeSyntax::AtLineStart, IncludeRepeat::EveryTime,
                                      IncludeEncoding::Platform};
    walkIncludeTree(path, includes, [&](const IncludedFile &file, int lineNumber, std::string_view line) {
        if (!line.empty() && line.back() == '\n')
            line.remove_suffix(1);
        std::vector<std::string> fields = splitWhitespace(line);
        auto point = altitudeOfLine(fields);
        if (!point)
            return;
        auto [known, fresh] = altitudes.try_emplace(point->first, point->second);
        if (run) {
            if (!fresh) {
                // The last altitude of a point is the one used, as the adjustment does; two
                // different ones are said, since one of them is a mistake.
                const std::optional<double> before = parseDecimal(known->second);
                const std::optional<double> now = parseDecimal(point->second);
                if (known->second != point->second && (!before || !now || *before != *now)) {
                    const Place &first = places[point->first];
                    run->setSource(file.path);
                    run->say(fmt::format("WARNING ! Point {} donné deux fois dans le fichier de coordonnées : "
                                         "altitude {} ({}, ligne {}) puis {} ({}, ligne {}) ; la dernière, {}, "
                                         "est retenue.",
                                         point->first, known->second, first.path, first.line, point->second,
                                         file.path, lineNumber, point->second),
                             lineNumber);
                }
            }
            places.insert_or_assign(point->first, Place{file.path, lineNumber});
        }
        if (!fresh)
            known->second = std::move(point->second);
    });
    return altitudes;
}

std::string write_line_compare(std::optional<double> gapMm, const std::string &origin,
                               const std::string &target, double sigma, double value,
                               std::optional<double> coordinateDifference, const std::string &distance) {
    std::string row;
    if (gapMm)
        appendFixedColumn(row, *gapMm, 2);
    else
        appendColumn(row, "-");
    appendColumn(row, origin);
    appendColumn(row, target);
    appendFixedColumn(row, value, 5);
    if (coordinateDifference)
        appendFixedColumn(row, *coordinateDifference, 5);
    else
        appendColumn(row, "-");
    appendFixedColumn(row, sigma * 1000, 2);
    appendColumn(row, distance);
    row += '\n';
    return row;
}

namespace {

// The altitude of `point` as a number, or nothing when the coordinate file lacks the point.
// An altitude that is not a finite number stops the comparison: its row would be a lie.
std::optional<double> altitudeOf(const AltitudeTable &altitudes, const std::string &point,
                                 const std::string &corPath) {
    const auto found = altitudes.find(point);
    if (found == altitudes.end())
        return std::nullopt;
    const std::optional<double> altitude = parseDecimal(found->second);
    if (!altitude || !std::isfinite(*altitude))
        throw ToolError(
            fmt::format("Dans le fichier de coordonnées {}, l'altitude « {} » du point {} n'est pas un "
                        "nombre. Aucun rapport n'a été écrit.",
                        corPath, found->second, point));
    return altitude;
}

} // namespace

std::string OBS::compare_deniv(const std::string &corPath, RunContext &run) {
    if (!contenu_niv)
        parse_niv(run);
    const std::string path = dir_path + name + ".dn";
    AtomicFile file(path);
    BlockWriter writer(file);
    std::string &out = writer.buffer();
    for (const char *title :
         {"Ecart_mm", "Origine", "Cible", "valeur_OBS", "Valeur_COR", "Sigma_mm", "Distance_m"})
        appendColumn(out, title);
    out += '\n';
    const std::string observations = run.source();
    const AltitudeTable altitudes = read_base_cor(corPath, &run);
    run.setSource(observations);
    for (const auto &[number, dns] : *contenu_niv) {
        for (const Denivelee &dn : dns) {
            if (dn.toComment)
                continue;
            const std::string origin = dn.origin.value_or(""), target = dn.target.value_or("");
            const double value = dn.value.value_or(NAN);
            const std::optional<double> from = altitudeOf(altitudes, origin, corPath);
            const std::optional<double> to = altitudeOf(altitudes, target, corPath);
            std::optional<double> difference, gap;
            if (from && to) {
                difference = *to - *from;
                gap = (value - *difference) * 1000;
            }
            out += write_line_compare(gap, origin, target, dn.sigma, value, difference, distanceText(dn));
            writer.flushIfFull();
        }
    }
    writer.flush();
    file.commit();
    return path;
}
