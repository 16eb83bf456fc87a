/*
 * Runs the tools on observation and coordinate files and turns the way each one ends into an
 * outcome: files written, a parse failure or a refusal. The closure check and the comparison share
 * one template, which refuses a wrong format, parses the text in memory, then hands the parsed
 * object to the tool. Concatenation makes the same format test but no parse of its own, and the
 * suffix copy starts from a path alone. In the first three, a ToolError or FileError thrown by the
 * tool itself becomes a refusal; other exceptions go on to the caller.
 */
#include "Core/Commands/ObsCommands.h"

#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Formats/COR/COR.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/ToolFiles.h"

namespace {

// Runs `write` (which gives the path of the file it wrote) on the observation file of
// `source`, read from its text, into `outcome`: a parse that stops on a value gives the
// parse report, a tool stopped by a file or a line gives its refusal.
template <class Write>
CommandOutcome onObservationFile(const CommandSource &source, ObsTool tool, Config &config, RunContext &run,
                                 Write &&write) {
    CommandOutcome outcome;
    // Tested before the run is told of the source and before the reader is built, so a refused
    // source leaves `run` as it was.
    if (const std::optional<std::string> refusal = toolRefusal(tool, source.format)) {
        outcome.refusal = Refusal{Refusal::Kind::WrongFormat, *refusal, source.path, std::nullopt};
        return outcome;
    }
    run.setSource(source.path);
    OBS obs(source.path, config, source.lines);
    // The assignment is also the test: a filled failure ends here, so `write` never gets an object
    // whose parse stopped halfway.
    if ((outcome.parseFailure = parseOrFailure(obs, run)))
        return outcome;
    try {
        // No path is a success without a file: `written` stays empty, and so do the refusal and
        // the failure.
        if (const std::optional<std::string> written = write(obs))
            outcome.written.push_back(*written);
    } catch (const ToolError &e) {
        outcome.refusal = Refusal{Refusal::Kind::Failure, e.what(), e.file(), e.line()};
    } catch (const FileError &e) {
        outcome.refusal = Refusal{Refusal::Kind::Failure, e.what(), {}, std::nullopt};
    }
    return outcome;
}

} // namespace

std::optional<std::string> toolRefusal(ObsTool tool, const std::string &format) {
    switch (tool) {
    case ObsTool::Closure:
        return format == "obs" ? std::nullopt : std::optional<std::string>(kClosureWrongFormat);
    case ObsTool::Comparison:
        return format == "obs" ? std::nullopt : std::optional<std::string>(kComparisonWrongFormat);
    case ObsTool::Concatenation:
        // The only tool with two formats: "cor" passes here and is refused by the three others.
        // The match is exact, so "OBS" is refused.
        return format == "obs" || format == "cor" ? std::nullopt
                                                  : std::optional<std::string>(kConcatenationWrongFormat);
    case ObsTool::Suffix:
        return format == "obs" ? std::nullopt : std::optional<std::string>(kSuffixWrongFormat);
    }
    // Each case above returns, so only a value outside the enumeration comes here, and it is not
    // refused.
    return std::nullopt;
}

CommandOutcome closureCheck(const CommandSource &source, Config &config, RunContext &run) {
    return onObservationFile(source, ObsTool::Closure, config, run,
                             [&](OBS &obs) -> std::optional<std::string> { return obs.check_AR(run); });
}

CommandOutcome compareWithCoordinates(const CommandSource &source, const std::optional<std::string> &corPath,
                                      Config &config, RunContext &run) {
    return onObservationFile(source, ObsTool::Comparison, config, run, [&](OBS &obs) -> std::optional<std::string> {
        // Tested after the parse, so a source with an unreadable value still gives its parse
        // report when no coordinate file was chosen.
        if (!corPath)
            return std::nullopt;
        return obs.compare_deniv(*corPath, run);
    });
}

CommandOutcome concatenate(const CommandSource &master, Config &config, RunContext &run) {
    CommandOutcome outcome;
    if (const std::optional<std::string> refusal = toolRefusal(ObsTool::Concatenation, master.format)) {
        outcome.refusal = Refusal{Refusal::Kind::WrongFormat, *refusal, master.path, std::nullopt};
        return outcome;
    }
    run.setSource(master.path);
    try {
        // The format test above lets only "obs" and "cor" through, so the other branch always has
        // a coordinate file.
        if (master.format == "obs")
            outcome.written.push_back(OBS(master.path, config, master.lines).concat_from_master_obs());
        else
            outcome.written.push_back(COR(master.path, config, master.lines).concat_from_master_cor());
    } catch (const ToolError &e) {
        outcome.refusal = Refusal{Refusal::Kind::Failure, e.what(), e.file(), e.line()};
    } catch (const FileError &e) {
        outcome.refusal = Refusal{Refusal::Kind::Failure, e.what(), {}, std::nullopt};
    }
    return outcome;
}

SuffixOutcome suffixCopy(const std::string &obsPath, const SuffixChoice &choice, Config &config, RunContext &run) {
    SuffixOutcome done;
    run.setSource(obsPath);
    // Only the master's place matters: the copy is made from the files on disk.
    OBS obs(obsPath, config, File::forWriting);
    const SuffixReport report = suffixCopiedTree(obs, choice, run);
    // A copy that could not be completed is told by `problems` and `removedFolder`: the outcome's
    // refusal and parse failure are never filled here.
    done.outcome.written = report.rewritten;
    done.disabledLines = obs.desabled_lines;
    done.problems = report.problems;
    done.removedFolder = report.removedFolder;
    return done;
}
