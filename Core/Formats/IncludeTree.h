#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Formats/ToolFiles.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

// A master observation or coordinate file and the files its include lines name, walked line
// by line, depth first, in the order the lines come: the lines of an included file come right
// after its include line, before the next line of the file that holds it. The name on an
// include line is taken in the folder of the file that holds the line, as the adjustment reads
// it. The files being walked are kept in a list, not on the call stack, so that a chain of
// tens of thousands of files is walked as well as a short one; an included file's text is held
// only while its lines are walked.
//
//     IncludeWalk walk(master.path, master.current_content, {".obs"});
//     while (const std::optional<IncludeStep> step = walk.next()) {
//         if (step->kind == IncludeStep::Kind::Include)
//             walk.enter(); // its lines come next
//         else if (step->kind == IncludeStep::Kind::BadInclude)
//             throw step->error();
//         else if (step->kind == IncludeStep::Kind::Line)
//             use(step->file->path, step->lineNumber, step->text);
//     }

// How an include line is written.
enum class IncludeSyntax {
    // "@" is the line's very first character; the name runs from after it up to the first
    // occurrence of the extension, which it keeps; what follows is ignored. An indented line,
    // or one behind an asterisk, is no include line. The concatenation reads them so.
    AtLineStart,
    // "@" begins the line's first field (blanks and tabs may come before it); the name runs
    // from after it up to the last occurrence of the extension on the line. The epoch suffix
    // tool reads them so.
    FirstField,
};

// What the walk does with a file named again.
enum class IncludeRepeat {
    // Walked again each time it is named. A file that includes itself, directly or through
    // other files, stops the walk: it would never end.
    EveryTime,
    // Walked the first time only; a later include line naming it is passed over (enter()
    // gives false), which also ends include lines that call each other in a loop.
    Once,
};

// How an included file's bytes are read.
enum class IncludeEncoding {
    Detected, // in the encoding its bytes show (the concatenation, the epoch suffixes)
    Platform, // as UTF-8, the platform's encoding, without detection (a coordinate file read for altitudes)
};

struct IncludeWalkOptions {
    std::string extension = ".obs"; // ".obs" or ".cor": the kind of file include lines name
    IncludeSyntax syntax = IncludeSyntax::AtLineStart;
    IncludeRepeat repeat = IncludeRepeat::EveryTime;
    IncludeEncoding encoding = IncludeEncoding::Detected;
    // What a file including itself would do to the work, the last sentence of its message.
    std::string endless = "La lecture ne finirait pas.";
};

// A file of the tree, while its lines are walked.
struct IncludedFile {
    // The master's path as given; an included file's as its include line leads to it: the
    // folder of the file holding that line, "/", and the name.
    std::string path;
    std::string folder;    // the folder of `path` without a final "/"; "." when it names none
    std::string encoding;  // the encoding it was read in (for the master: as given)
    std::size_t depth = 0; // 0 for the master, 1 for the files it includes, and so on
};

// One step of the walk.
struct IncludeStep {
    enum class Kind {
        Line,       // a line that is no include line
        Include,    // an include line naming a file: `name`, `path`; enter() walks that file
        BadInclude, // a line that is an include line but names no file of the extension
        End,        // `file` has been walked to its end, with the files it included
    };
    Kind kind = Kind::Line;
    const IncludedFile *file = nullptr; // the file holding the line, or the one ended
    int lineNumber = 0;                 // of the line in `file`, from 1; 0 for End
    std::string_view text;              // the line as written, with its line end
    std::string name;                   // Include: the file named, as written on the line
    std::string path;                   // Include: file->folder + "/" + name
    // BadInclude: "Dans le fichier F, ligne N : la ligne d'appel « @x » ne nomme aucun
    // fichier .obs."
    std::string message;

    // BadInclude: the message with the file and line at fault, as the concatenation stops.
    ToolError error() const { return ToolError(message, file ? file->path : std::string(), lineNumber); }
};

class IncludeWalk {
public:
    // The master at `path`, whose lines are `lines` (an editor's text or the file as read),
    // read in `encoding`.
    IncludeWalk(std::string path, TextLines lines, IncludeWalkOptions options, std::string encoding = {});

    // The next step; nothing once the master's End has been given. The step's text and file
    // stay valid until the next call to next().
    std::optional<IncludeStep> next();

    // Called right after an Include step: walks the file it names, whose lines (and its
    // End) are the next steps, before the next line of the file holding the include line.
    // Gives false, and walks nothing, for a file already walked under IncludeRepeat::Once.
    // Throws ToolError, naming the file holding the include line and the line, when the file
    // includes itself (IncludeRepeat::EveryTime), is missing, cannot be read or cannot be
    // decoded; the walk then goes on with the next line of the file holding the include line.
    bool enter();

    // Called right after an Include step: the real path of the file it names (links and ".."
    // resolved, see canonicalFileName), the one name enter() knows the file by.
    const std::string &realPath();

    // The file whose lines are being walked.
    const IncludedFile &current() const { return chain_.back().file; }

private:
    struct Walked {
        IncludedFile file;
        std::string text;      // an included file's text; the master's lines are `master_`
        std::size_t at = 0;    // offset of the next line in `text`, or index of the master's
        int lineNumber = 0;    // of the last line given
        std::string canonical; // its one name, whatever the path that leads to it
    };

    std::optional<std::string_view> nextLine(Walked &w);
    IncludeStep classify(const Walked &w, std::string_view line) const;

    IncludeWalkOptions options_;
    TextLines master_;
    std::string room_; // a master line copied without its carriage return
    // The files being walked, the master first; a deque keeps the steps' pointers to the
    // files below the last one valid when a file is added.
    std::deque<Walked> chain_;
    std::unordered_set<std::string> onChain_; // canonical names of chain_ (EveryTime)
    std::unordered_set<std::string> walked_;  // canonical names of every file walked (Once)
    std::optional<IncludeStep> pending_;      // the Include step that enter() may follow
    std::optional<std::string> pendingReal_;  // its real path, once asked for
    bool endGiven_ = false;                   // the last file of chain_ was ended
};

// One name for one file whatever the path that leads to it, so that a file reached through
// "sub/../a.obs" or a link is known as the file it is.
std::string canonicalFileName(const std::string &path);

// A line of a tree, as walkIncludeTree gives it.
using IncludeTreeLine = std::function<void(const IncludedFile &file, int lineNumber, std::string_view text)>;

// Reads the file at `path` in the options' encoding and gives `use` every line of it and of
// the files its include lines name, in the order the lines come, each with the file holding it
// and its number there (from 1); the text keeps its "\n". Include lines are followed, not given.
// Throws ToolError, with the file and line at fault (ToolError::file, ToolError::line), for the
// master or an included file that is missing, cannot be read or cannot be decoded, an include
// line that names no file of the extension, and a file that includes itself (EveryTime); a
// master that cannot be read gives its own path and no line. The lines given before stay given.
//
//     walkIncludeTree(corPath, {".cor", IncludeSyntax::AtLineStart, IncludeRepeat::EveryTime,
//                               IncludeEncoding::Platform},
//                     [&](const IncludedFile &file, int number, std::string_view line) {
//                         readAltitude(file.path, number, line);
//                     });
void walkIncludeTree(const std::string &path, const IncludeWalkOptions &options, const IncludeTreeLine &use);
