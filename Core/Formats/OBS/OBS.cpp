/*
 * Writes height differences out as an observation file and reads them back from one. One writer
 * walks the table held in `content`; the other reduces levelled traverses as it goes, formatting
 * parts ahead but writing them in order. Reading runs from effective_content through LigneObs into
 * contenu_niv, with dnLines filled in step so that both maps have the same keys and list lengths.
 * The lines must therefore be filtered into effective_content before parse_niv runs.
 */
#include "Core/Formats/OBS/OBS.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Text.h"
#include "Core/Formats/Concatenation.h"
#include "Core/Formats/OBS/LigneObs.h"
#include "Core/Formats/OBS/ObsNivWriter.h"

#include <exception>
#include <fmt/format.h>
#include <optional>

OBS::OBS(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

OBS::OBS(const std::string &path, Config &config, const RunContext &run) : File(path, config, run) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

OBS::OBS(const std::string &path, Config &config, TextLines lines) : File(path, config, std::move(lines)) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void OBS::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

OBS::OBS(const std::string &path, Config &config, ForWriting) : File(path, config, forWriting) {}

std::pair<bool, std::vector<std::string>> OBS::writeObsNiv(const std::string &outPath, RunContext &run) {
    ObsNivWriter writer(outPath, config->niv());
    std::size_t written = 0;
    for (const auto &[number, dns] : content) {
        run.progress(ProgressStage::Writing, written++, content.size());
        for (const Denivelee &dn : dns)
            writer.add(number, dn, run);
    }
    // An empty table leaves only the header. A table whose traverses are all empty still gets the
    // file distance, at 0.0, but no heading, since a heading comes with a first height difference.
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
                                                           bool suppr_crapauds, RunContext &run) {
    const ordered_json &niv = config->niv();
    TraverseObsWriter out(outPath, niv, suppr_crapauds, run);

    // The parts are reduced and their lines formatted on every core; here, in order, they
    // are numbered and written, and the progress is reported, as one walk gives them. The
    // long traverses are reduced on this thread straight into the file.
    const DNParts parts(levelled);
    const std::size_t total = parts.totalSpans();
    BufferPool<ObsTraverseLines> pool;
    runInOrder<ObsTraverseLines>(
        run.helpers(), run, parts.size(),
        [&](std::size_t i, DiagnosticSink &said) {
            ObsTraverseLines lines = pool.take();
            // A long part comes back empty and is reduced at its turn below. Both steps must test
            // the same limit, or a part would be written twice or not at all.
            if (parts.spans(i) >= kStreamedSpans)
                return lines;
            DNReducer reducer(
                niv, suppr_crapauds, [&](Denivelee &&dn) { lines.add(dn, said); }, said);
            parts.reduce(i, reducer, [&] { lines.endTraverse(); });
            return lines;
        },
        [&](ObsTraverseLines lines, std::size_t i) {
            if (parts.spans(i) >= kStreamedSpans) {
                parts.reduce(
                    i, out.reducer(), [&] { out.endTraverse(); }, &run);
            } else {
                const std::size_t end = parts.firstSpan(i) + parts.spans(i);
                // Replays the positions of a single walk: a part starting at span 200 with 50
                // spans reports 200 to 249.
                for (std::size_t done = parts.firstSpan(i); done < end; ++done)
                    run.progressEvery(ProgressStage::Writing, done, total);
                out.write(lines);
            }
            pool.give(std::move(lines));
        },
        kPartsAhead);
    run.progress(ProgressStage::Writing, total, total);

    // A failure met on the way, even in creating the file, is thrown here, once the parts have
    // been reduced.
    std::vector<std::string> loops = out.finish();
    const bool error = !loops.empty();
    return {error, std::move(loops)};
}

// Fills local maps and moves them in at the end, so an exception leaves the result of the previous
// parse in place.
void OBS::parse_niv(RunContext &run) {
    DNTable table;
    std::map<int, std::vector<int>> lines;
    int counter = 0;
    // Height differences before any heading go to traverse 1, and the first heading after them
    // then opens traverse 2.
    auto current = [&]() -> std::vector<Denivelee> & {
        if (counter == 0)
            counter = 1;
        return table[counter];
    };
    auto add = [&](Denivelee &&dn, int lineNumber) {
        // current() comes first because it may raise the counter from 0 to 1, which the next line
        // uses as its key.
        current().push_back(std::move(dn));
        lines[counter].push_back(lineNumber);
    };
    LineSink atLine(run);
    for (std::size_t k = 0; k < effective_content.size(); ++k) {
        const std::string_view text = effective_content[k];
        atLine.setLine(effective_content.lineNumber(k));
        if (startsWith(text, "**"))
            continue;
        if (startsWith(text, "*")) {
            if (text.find("Cheminement n°") != std::string_view::npos) {
                // Traverses are numbered by position; the number printed in the heading is not
                // read. The entry is made at once, so a heading with nothing under it keeps its
                // place.
                table[++counter];
                lines[counter];
            } else if (startsWith(text, "*4")) {
                std::string uncommented;
                uncommented.reserve(text.size());
                // The comment's own star goes too, so the comment is found by its place, from the
                // ninth field on.
                for (char c : text)
                    if (c != '*')
                        uncommented += c;
                LigneObs line;
                if (line.readLine(uncommented, atLine)) {
                    Denivelee dn = line.createDN(effective_content.lineNumber(k));
                    dn.toComment = true;
                    add(std::move(dn), effective_content.lineNumber(k));
                }
            }
            continue;
        }
        LigneObs line;
        // A line refused by readLine is reported and skipped, whereas a height that is not a
        // number, such as "abc", passes readLine and makes createDN throw, which ends the parse.
        if (line.readLine(text, atLine))
            add(line.createDN(effective_content.lineNumber(k)), effective_content.lineNumber(k));
    }
    contenu_niv = std::move(table);
    dnLines = std::move(lines);
}

std::string OBS::concat_from_master_obs() {
    return Concatenation(".obs").concatenate(*this);
}
