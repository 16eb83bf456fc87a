#pragma once

#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"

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

// What one conversion step wrote.
struct StepResult {
    std::optional<std::string> writtenPath;     // nothing for a pairing that writes nothing
    std::vector<std::string> samePointNames;    // height differences starting and ending on one point
};

// Writes the destination `destination` from the parsed file object of format `format`:
// a field book from a record, an observation file from a field book (`forceRemoval` forces
// the removal of turning points; otherwise the setting decides), or a placeholder record.
StepResult writeDestination(File &file, const std::string &format, const std::string &destination,
                            bool forceRemoval = false);

// The report shown when a parse fails: the heading, the file's errors map, then the message.
std::string parseErrorReport(const File &file, const std::string &message);

// The same-point warning, or an empty text when the list is empty.
std::string samePointWarning(const std::vector<std::string> &names);
