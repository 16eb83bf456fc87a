#pragma once

#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The leveling pipeline as the window's commands and the command-line tool run it:
// file classes by extension, conversion plans, one conversion step, and the texts shown
// to the user. One copy of each step for both.

// File extension to format key, compared case-sensitively.
extern const std::vector<std::pair<std::string, std::string>> dico_formats;

// The text after the last "." of a file name; the whole name when it has no ".".
std::string extensionOf(const std::string &fileName);

// Format key of an extension, or nothing when it is not recognised.
std::optional<std::string> formatOfExtension(const std::string &extension);

// "Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans l'éditeur."
std::string unrecognisedExtensionMessage(const std::string &extension);

// The file object of a format key (GSI, DAT, Carnet, OBS for obs/AR/dn, COR).
// Throws FileError when the file cannot be created or read.
std::unique_ptr<File> makeFileObject(const std::string &formatKey, const std::string &path, Config &config);

// The file object of a source to convert, which must already be a regular file: only the
// writers create files. Throws FileError, "fichier introuvable" when nothing is at `path`
// and "ce n'est pas un fichier ordinaire" for a device or a named pipe.
std::unique_ptr<File> openSource(const std::string &formatKey, const std::string &path, Config &config);

// Buttons of the destination dialog for a tab of `format`, left to right, and the default one.
struct DestinationChoice {
    std::string label;
    std::vector<std::string> buttons;
    std::string defaultButton;
};
DestinationChoice destinationChoice(const std::string &format);

// Why a tab of `format` cannot be converted at all, for the formats whose refusal is said
// in a box of its own (a coordinate file) rather than in the destination dialog.
std::optional<std::string> conversionRefusal(const std::string &format);

// The plan that pressing `button` makes for a tab of `format`.
std::vector<std::string> conversionPlan(const std::string &format, const std::string &button);

// The files that the steps of `plan` write from the source at `path` of format `format`,
// in step order, named as the writers name them beside the source (base name cut at the
// first "."). A pairing that writes nothing adds nothing.
std::vector<std::string> plannedOutputs(const std::string &format, const std::string &path,
                                        const std::vector<std::string> &plan);

// The files written by the sources of one batch run. Sources named alike (site.day1.GSI and
// site.day2.GSI both write site.carnet) would silently replace each other's results: a
// later source whose outputs would replace a file written earlier in the run is refused.
class RunOutputs {
public:
    // The refusal of `source`, naming it, the file and the source that wrote it; nothing
    // when none of `outputs` was written by an earlier source of the run.
    std::optional<std::string> refusal(const std::string &source,
                                       const std::vector<std::string> &outputs) const;
    // Notes that `source` wrote `written`.
    void record(const std::string &source, const std::string &written);

private:
    struct Written {
        std::string absolutePath;
        std::string path; // as the writer named it
        std::string source;
    };
    std::vector<Written> written_;
};

// What one conversion step wrote.
struct StepResult {
    std::optional<std::string> writtenPath;     // nothing for a pairing that writes nothing
    std::vector<std::string> samePointNames;    // height differences starting and ending on one point
    std::optional<std::string> refusal;         // why nothing was written from a source with nothing in it
};

// The file that the step to `destination` writes from the file object of format `format`
// (beside the source: the field book, the observation file, a placeholder record), or nothing
// for a pairing that writes nothing. Known before the step runs, so that a tab showing that
// file can be asked about first.
std::optional<std::string> destinationPath(const File &file, const std::string &format,
                                           const std::string &destination);

// Why the step to `destination` must write nothing from the parsed file object: a record
// from which no leveling reading could be read (its field book would be empty), a field book
// without any traverse (its observation file would be empty). Nothing when the step may write.
std::optional<std::string> emptySourceRefusal(const File &file, const std::string &format,
                                              const std::string &destination);

// Writes the destination `destination` from the parsed file object of format `format`:
// a field book from a record, an observation file from a field book (`forceRemoval` forces
// the removal of turning points; otherwise the setting decides), or a placeholder record.
// A source with nothing in it (see emptySourceRefusal) writes nothing and gives its refusal.
StepResult writeDestination(File &file, const std::string &format, const std::string &destination,
                            bool forceRemoval = false);

// Whether the step to `destination` from a file of format `format` can read its source and
// write its destination in one walk (see parseAndWriteDestination): a record to its field
// book, a field book to its observation file.
bool writesWhileReading(const std::string &format, const std::string &destination);

// What a step run in one walk did: what it wrote, or its refusal of a source with nothing
// in it, and the error that stopped its writing, which the caller raises only once the
// parse is known to have succeeded.
struct OneWalkStep {
    StepResult result;
    std::exception_ptr writeError;
};

// Parses `file` and writes the destination of the step (see writesWhileReading) in the same
// walk: each traverse is written as soon as the reader has assembled it, on another thread,
// so no model of the whole file is held. What the user sees is what parse_niv followed by
// writeDestination gives: the lines of the parse, then a parse error (thrown here as
// parse_niv throws it, nothing written), or the refusal of a source with nothing in it, or
// the lines of the writing and then its error or the file written. The file object keeps no
// model afterwards.
OneWalkStep parseAndWriteDestination(File &file, const std::string &format, const std::string &destination,
                                     bool forceRemoval = false);

// Lets go of the leveling model that the last parse of `file` read (GSI, DAT, field book):
// a tab keeps its file object for as long as it is open, every command parses its file
// anew, and the model of a record of 100,000 spans weighs several times the file.
void releaseParsedContent(File &file);

// The report shown when a parse fails: the heading, the file's errors map, then the message.
std::string parseErrorReport(const File &file, const std::string &message);

// The same-point warning, or an empty text when the list is empty.
std::string samePointWarning(const std::vector<std::string> &names);
