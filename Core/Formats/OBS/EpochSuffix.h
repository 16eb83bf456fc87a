#pragma once

#include "Core/Common/Diagnostics.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class OBS;

// Epoch suffixes: the folder of an observation file copied beside it under an epoch suffix,
// and, in the copy, the suffix appended to the point names of the master, of the observation
// files it includes and of the point files its lines refer to, but for the listed points.

// What renaming the copy did and could not do, beside the disabled include lines that the
// observation file keeps in its desabled_lines.
struct SuffixReport {
    std::vector<std::string> rewritten; // files rewritten, in the order they were written
    std::vector<std::string> problems;  // files and lines that could not be renamed, one message each
    std::set<std::string> renamedObs;   // observation files done, by their real path
    std::set<std::string> renamedPointFiles;
    std::string removedFolder; // the suffix folder, removed because of the problems
};

// "_" followed by the typed text. Throws ToolError "Choisir un suffixe" when it is empty, and
// refuses a text holding "/" or "\", which would name a folder elsewhere, white space (a
// blank, a tab, a line break, a non-breaking space), which would cut the renamed points in
// two, or "*" or "@", which begin a comment or an include line in an observation file.
std::string record_suffix(const std::string &typed);

// The points not to rename: the lines of the points file, each without its line-break
// characters (blanks kept). Throws ToolError "Problème de lecture du fichier texte" when the
// file cannot be read as UTF-8.
std::vector<std::string> record_exception(const std::string &path);

// The folder of the observation file without its final "/", followed by the suffix.
std::string suffixFolderOf(const std::string &dirPath, const std::string &suffix);

// Creates `suffixFolder`, which must not exist yet, and copies into it the whole content of
// `sourceFolder`, links as links. Throws ToolError: the system's reason, then, when the folder
// is already there, "Le suffixe … est déjà utilisé. Les fichiers ne seront pas réécrits."; a
// failed copy (a named pipe or a device in the folder, a file that cannot be read) names the
// file at fault, removes the folder it created and says so.
void create_suffix_folder(const std::string &sourceFolder, const std::string &suffixFolder,
                          const std::string &suffix);

// Removes the suffix folder a failed run created, with all it holds (links, not what they
// lead to). Gives whether it is gone.
bool removeSuffixFolder(const std::string &suffixFolder);

// The line with the suffix on its origin and target (second and third fields) unless they
// are listed; leading white space removed; the blank or tab on each side of a renamed field
// becomes one blank; nothing else changes.
std::string rewrite_line(const std::string &line, const std::string &suffix,
                         const std::vector<std::string> &exceptions);

// Renames the points of the point file at `path` in place (UTF-8): the first field of every
// line that is neither blank nor a comment, unless listed. Trailing white space is removed
// and blank lines kept. Throws ToolError when the file cannot be read, FileError when it
// cannot be written (the file is then as it was).
void rewrite_laser(const std::string &path, const std::string &suffix,
                   const std::vector<std::string> &exceptions);

// The text of the warning about disabled include lines; empty when there are none.
std::string warningFilesNotSuffixedText(const std::vector<std::pair<std::string, std::string>> &lines);

// The text that lists what could not be renamed, saying that `removedFolder` was removed
// when it is not empty; empty when there are no problems.
std::string suffixProblemsText(const std::vector<std::string> &problems, const std::string &removedFolder);

// The hand-over between the dialog and the command: the suffix and the points not to rename.
struct SuffixChoice {
    std::string suffix;
    std::vector<std::string> exceptions;
};

// The hand-over file: config_suffix.json in the folder of the settings file at `settingsPath`
// (ConfigFile/config_suffix.json from the source folder).
std::string configSuffixPath(const std::string &settingsPath);
// Empties the hand-over file (zero length, created when absent); a failure is a diagnostic
// line said to `out`.
void emptyConfigSuffix(const std::string &path, DiagnosticSink &out);
// Deletes the hand-over file and writes it anew: {"suffix": …, "exception": […]}, indented by
// two blanks. A failure is a diagnostic line said to `out`; the dialog goes on.
void writeConfigSuffix(const std::string &path, const SuffixChoice &choice, DiagnosticSink &out);
// Reads the hand-over file. Throws ToolError when it cannot be read or does not hold a choice.
SuffixChoice readConfigSuffix(const std::string &path);

// Renames the copy of `obs`'s folder made under `choice.suffix`, from the copy of the master
// down: each include line, and each point file named by a line of code 11, 12 or 19, is taken
// in the folder of the file that holds the line. Empties and refills obs.desabled_lines; the
// disabled include lines are said to `out`. When anything could not be renamed, the run
// failed: the suffix folder is removed (report.removedFolder), so that no copy renamed in part
// is left to be used, and a new run with the same suffix may follow.
SuffixReport suffixCopiedTree(OBS &obs, const SuffixChoice &choice, DiagnosticSink &out);
