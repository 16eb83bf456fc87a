#pragma once

#include "Core/AbstractClasses/File.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a command works on and what it gives back, the same for the window and the
// command-line tool: each gathers the input and presents the outcome, neither runs a step
// of its own.

// The text a command works on: the lines of a file as loaded from disk, or as an editor holds
// them, saved or not. The files a command writes go beside `path`.
struct CommandSource {
    std::string path;
    std::string format; // format key (see dico_formats)
    TextLines lines;
};

// A parse that stopped on a value it cannot read: the window's report box, the tool's
// standard error.
struct ParseFailure {
    std::string file;        // the file read
    std::string message;     // the error's own text
    std::optional<int> line; // the line of that file it stands on, when known
    std::string report;      // "Erreurs rencontrées au parsing du fichier…", as shown
};

// Why a command wrote nothing, or stopped before its end: a source of the wrong kind, a
// source with nothing to convert, a file that could not be read or written.
struct Refusal {
    enum class Kind {
        WrongFormat,      // the command does not work on files of this format
        NothingToConvert, // the source holds nothing the command can use
        Failure,          // a file could not be read or written, a tool stopped on a line
    };
    Kind kind = Kind::Failure;
    std::string text;
    std::string file;        // the file at fault, when the text names one
    std::optional<int> line; // and its line
};

// A reduction held against the level's own heights: height differences compared, those
// within the tolerance, those lacking one of the level's altitudes.
struct LevelCheckOutcome {
    std::size_t compared = 0;
    std::size_t agreeing = 0;
    std::size_t withoutHeights = 0;
    bool disagrees() const { return agreeing < compared; }
};

// One step of a command: a file read and, unless it stopped, the file it wrote.
struct StepOutcome {
    std::string source;                      // the file read
    std::string destination;                 // format key of what it writes
    std::optional<std::string> written;      // the file written
    std::vector<std::string> notices;        // what the reading had to tell the user in a box
    std::vector<std::string> samePointNames; // height differences starting and ending on one point
    std::optional<LevelCheckOutcome> levelCheck; // of a reduction into an observation file
    // The field book it replaced, kept under this name because it differed from the new one.
    std::optional<std::string> backup;
};

struct CommandOutcome {
    std::vector<StepOutcome> steps;   // the steps that ran, in order
    std::vector<std::string> written; // every file written, in order
    std::optional<ParseFailure> parseFailure;
    std::optional<Refusal> refusal;
    bool cancelled = false; // the user asked to stop: the step under way wrote nothing
    bool declined = false;  // the user kept a file that a step would have replaced

    // Whether every step ran to its end.
    bool succeeded() const { return !parseFailure && !refusal && !cancelled && !declined; }
};

// What a command asks of whoever runs it, between its steps. Each may be left empty.
struct CommandHost {
    // Before a step writes `path`: false keeps the file as it is and stops the command.
    std::function<bool(const std::string &path)> mayReplace;
    // A step wrote `path`.
    std::function<void(const std::string &path)> written;
    // The text of `path`, just written, as the next step is to read it (a tab showing the
    // file, say); nothing to have it read from disk.
    std::function<std::optional<TextLines>(const std::string &path)> reopen;
};
