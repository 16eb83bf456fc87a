#include "Core/Formats/OBS/OBS.h"
#include "Core/Common/Progress.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Formats/OBS/LigneObs.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

// Route of a traverse: first point, the turnaround points of a loop, last point.
// The last point is the target of the last height difference that is not a reversed
// back half.
std::string routeText(const std::vector<Denivelee> &dns) {
    const auto lastForward =
        std::find_if(dns.rbegin(), dns.rend(), [](const Denivelee &dn) { return dn.type != "AR"; });
    const std::string first = dns.front().origin.value_or("");
    std::string route = first + "-";
    if (lastForward == dns.rend()) {
        // Only back halves: nothing leads forward, the list ends where it ends.
        return route + dns.back().target.value_or("");
    }
    const std::string last = lastForward->target.value_or("");
    if (first == last)
        for (const std::string &p : trouvePointsCentraux(dns))
            route += p + "-";
    return route + last;
}

} // namespace

OBS::OBS(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

OBS::OBS(const std::string &path, Config &config, ForWriting) : File(path, config, forWriting) {}

std::pair<bool, std::vector<std::string>> OBS::writeObsNiv(const std::string &outPath) {
    const ordered_json &niv = config->niv();
    AtomicFile file(outPath);
    BlockWriter out(file);

    const std::string method = nivText(niv, "methodeSigma");
    std::string header = fmt::format("*** {}\n*** fichier créé le {}\n*** {} : {}.",
                                     absoluteNormalPath(outPath), localStampText(file.creationTime()),
                                     Config::label(Config::dico_config_niv, "methodeSigma"),
                                     Config::label(Config::methodeSigma, method));
    if (method != "obs")
        header += fmt::format(" {} : {} mm", Config::label(Config::dico_config_niv, "ref_stdv"),
                              nivNumberText(niv, "ref_stdv"));
    header += "\n*** Format :\n";
    for (const char *title :
         {"***Code", "Origine", "Cible", "Valeur", "Sigma absolu", "Sigma relatif", "h origine", "h cible"})
        header += padColumn(title);
    header += "Commentaire\n\n";
    out.add(header);

    bool error = false;
    std::vector<std::string> loops;
    if (!content.empty()) {
        double fileDistance = 0;
        std::size_t written = 0;
        for (const auto &[number, dns] : content) {
            reportProgress(ProgressStage::Writing, written++, content.size());
            if (dns.empty())
                continue;
            out.add(fmt::format("* Cheminement n°{}\n", number));
            const std::string route = routeText(dns);
            double distance = 0;
            for (const Denivelee &dn : dns) {
                if (LigneObs::appendDN(out.buffer(), dn)) {
                    error = true;
                    loops.push_back(*dn.origin);
                }
                if (dn.type != "AR")
                    distance += dn.distTotale;
                out.flushIfFull();
            }
            fileDistance += distance;
            out.add(fmt::format("* Distance cheminement : {} : {}m.\n\n", route, fixedText(distance, 1)));
        }
        out.add(fmt::format("* Distance fichier : {} : {}m.\n", outPath, fixedText(fileDistance, 1)));
    }
    out.flush();
    file.commit();
    return {error, std::move(loops)};
}

void OBS::parse_niv() {
    DNTable table;
    int counter = 0;
    auto current = [&]() -> std::vector<Denivelee> & {
        if (counter == 0)
            counter = 1;
        return table[counter];
    };
    for (std::size_t k = 0; k < effective_content.size(); ++k) {
        const std::string_view text = effective_content[k];
        if (startsWith(text, "**"))
            continue;
        if (startsWith(text, "*")) {
            if (text.find("Cheminement n°") != std::string_view::npos) {
                table[++counter];
            } else if (startsWith(text, "*4")) {
                std::string uncommented;
                uncommented.reserve(text.size());
                for (char c : text)
                    if (c != '*')
                        uncommented += c;
                LigneObs line;
                if (line.readLine(uncommented)) {
                    Denivelee dn = line.createDN(effective_content.lineNumber(k));
                    dn.toComment = true;
                    current().push_back(std::move(dn));
                }
            }
            continue;
        }
        LigneObs line;
        if (line.readLine(text))
            current().push_back(line.createDN(effective_content.lineNumber(k)));
    }
    contenu_niv = std::move(table);
}
