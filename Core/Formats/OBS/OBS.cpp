#include "Core/Formats/OBS/OBS.h"
#include "Core/Common/Progress.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Text.h"
#include "Core/Formats/OBS/LigneObs.h"
#include "Core/Formats/OBS/ObsNivWriter.h"

#include <exception>
#include <fmt/format.h>
#include <optional>

OBS::OBS(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

OBS::OBS(const std::string &path, Config &config, ForWriting) : File(path, config, forWriting) {}

std::pair<bool, std::vector<std::string>> OBS::writeObsNiv(const std::string &outPath) {
    ObsNivWriter writer(outPath, config->niv());
    std::size_t written = 0;
    for (const auto &[number, dns] : content) {
        reportProgress(ProgressStage::Writing, written++, content.size());
        for (const Denivelee &dn : dns)
            writer.add(number, dn);
    }
    writer.finish(!content.empty());
    const bool error = writer.loopFound();
    return {error, writer.takeLoops()};
}

namespace {

// A traverse of this many spans or more is reduced on the calling thread straight into the
// file, rather than formatted whole beforehand: the text of a part stays small. Only a part of
// one traverse is that long (see DNParts).
constexpr std::size_t kStreamedSpans = 4 * DNParts::kSpansPerPart;
// Parts formatted ahead of the writing: a few megabytes of text at most.
constexpr std::size_t kPartsAhead = 6;

} // namespace

std::pair<bool, std::vector<std::string>> OBS::writeObsNiv(const std::string &outPath, const ContentFileNiv &levelled,
                                                           bool suppr_crapauds) {
    const ordered_json &niv = config->niv();
    TraverseObsWriter out(outPath, niv, suppr_crapauds);

    // The parts are reduced and their lines formatted on every core; here, in order, they
    // are numbered and written, and the progress is reported, as one walk gives them. The
    // long traverses are reduced on this thread straight into the file.
    const DNParts parts(levelled);
    const std::size_t total = parts.totalSpans();
    BufferPool<ObsTraverseLines> pool;
    runInOrder<ObsTraverseLines>(
        parts.size(),
        [&](std::size_t i) {
            ObsTraverseLines lines = pool.take();
            if (parts.spans(i) >= kStreamedSpans)
                return lines;
            DNReducer reducer(niv, suppr_crapauds, [&](Denivelee &&dn) { lines.add(dn); });
            parts.reduce(i, reducer, [&] { lines.endTraverse(); });
            return lines;
        },
        [&](ObsTraverseLines lines, std::size_t i) {
            if (parts.spans(i) >= kStreamedSpans) {
                parts.reduce(
                    i, out.reducer(), [&] { out.endTraverse(); }, ProgressStage::Writing);
            } else {
                const std::size_t end = parts.firstSpan(i) + parts.spans(i);
                for (std::size_t done = parts.firstSpan(i); done < end; ++done)
                    reportProgressEvery(ProgressStage::Writing, done, total);
                out.write(lines);
            }
            pool.give(std::move(lines));
        },
        kPartsAhead);
    reportProgress(ProgressStage::Writing, total, total);

    std::vector<std::string> loops = out.finish();
    const bool error = !loops.empty();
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
