#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SuffixReport;

// Observation file (.obs); also the object of the .AR and .dn report tabs.
class OBS : public File {
public:
    OBS(const std::string &path, Config &config);
    OBS(const std::string &path, Config &config, const RunContext &run);
    // Over the text of an observation file as an editor holds it.
    OBS(const std::string &path, Config &config, TextLines lines);
    // Made only to write the observation file at `path` (see File::ForWriting).
    OBS(const std::string &path, Config &config, ForWriting);

    DNTable content; // what writeObsNiv writes
    std::vector<std::pair<std::string, std::string>> desabled_lines;
    std::optional<DNTable> contenu_niv; // what parse_niv read
    // The line of each height difference of contenu_niv, by traverse number and in list order.
    std::map<int, std::vector<int>> dnLines;

    // Writes `content` as a leveling observation file at `path`. Returns whether some
    // height difference starts and ends on the same point, and those points in order.
    std::pair<bool, std::vector<std::string>> writeObsNiv(const std::string &path, RunContext &run);
    // The same file for the traverses of `levelled` (see ContentFileNiv::provideDNdict), each
    // height difference written as soon as the reduction gives it, without gathering the
    // table: the same bytes, the same diagnostic lines in the same order, the same refusals.
    // The spans reduced are reported as the progress of the writing. The traverses are
    // reduced and their lines formatted in parts on every core (see DNParts, runInOrder), and
    // written in order on the calling thread, which alone reports the progress.
    std::pair<bool, std::vector<std::string>> writeObsNiv(const std::string &path, const ContentFileNiv &levelled,
                                                          bool suppr_crapauds, RunContext &run);
    // Reads the height differences of the current lines (see refreshEffectiveContent) into
    // contenu_niv; what the lines that cannot be read make it say goes to `run`, with their line.
    void parse_niv(RunContext &run) override;

    // Forward/back closure check: gathers the determinations of each section, grades every
    // pair and writes the report dir_path + name + ".AR" beside the file. Reads the table of
    // the last parse (parses first, saying to `run`, when there was none). Returns the
    // report's path.
    std::string check_AR(RunContext &run);

    // Comparison of the height differences with the altitudes of the coordinate file at
    // `corPath`: writes dir_path + name + ".dn" and returns its path. Throws ToolError,
    // writing nothing, when the coordinate file cannot be read or an altitude it uses is
    // not a number.
    std::string compare_deniv(const std::string &corPath, RunContext &run);

    // The master with its included observation files, depth first, written as
    // dir_path + name + "_concat.obs" from the current lines. Returns its path; throws
    // ToolError, leaving no file, on an include line that cannot be followed.
    std::string concat_from_master_obs();

    // Suffixes the point names of the observation file `fileName` (relative to the suffix
    // folder `suffixFolder`) and of the files it includes or refers to, in place, leaving
    // alone the points of `exceptions`. Fills desabled_lines and `report` (see EpochSuffix.h).
    void write_suffix(const std::vector<std::string> &exceptions, const std::string &suffix,
                      const std::string &fileName, const std::string &suffixFolder, SuffixReport &report,
                      DiagnosticSink &out);

protected:
    // The editor's lines are what the tools read: the lines that are not exactly "\n".
    void refreshEffectiveContent() override;
};
