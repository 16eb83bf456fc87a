#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A value that cannot be read as a number stops a parse; the shell shows the message
// under "Erreurs rencontrées au parsing du fichier". The line of the file it stands on,
// when known, is kept beside the message, so that the window can lead there.
class ValueError : public std::runtime_error {
public:
    explicit ValueError(const std::string &message, std::optional<int> line = std::nullopt)
        : std::runtime_error(message), line_(line) {}
    // The line of the file, 1 for the first; nothing when the value is not on a line read.
    const std::optional<int> &line() const { return line_; }

private:
    std::optional<int> line_;
};

// "Ligne 12 : « abc » n'est pas un nombre." — lineNumber counts from 1 in the file;
// 0 leaves the line out. A long text is quoted by its first 80 characters and "…".
ValueError notANumber(std::string_view text, int lineNumber);

// "Ligne 12 : « inf » refusé : <rule>." — a number that reads but cannot stand where it is.
ValueError badValue(std::string_view text, std::string_view rule, int lineNumber);

// "Ligne 12 : le nom de point « A B » ne peut pas figurer ..." — a point name that would
// break the columns of the field book (see fitsColumn).
ValueError badPointName(std::string_view name, int lineNumber);

// A reading or a line the program cannot use, reported the same way: "Ligne 12 : <what>".
ValueError badLine(std::string_view what, int lineNumber);

// A file that cannot be read, created or written: the whole message, and the reason alone.
class FileError : public std::runtime_error {
public:
    FileError(const std::string &message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string &reason() const { return reason_; }

private:
    std::string reason_;
};

// A line of a record holding more words than any level writes on one line (see
// kMostWordsOnALevelLine): garbage, refused before its words are read one by one.
ValueError tooManyWords(int lineNumber);

// The words of a record's line, blank-separated, that no level exceeds: a GSI block holds a
// dozen words at most, a DAT line some fifteen. Past this a line is not a level's.
constexpr std::size_t kMostWordsOnALevelLine = 64;

// Whether `line` holds more than `most` runs of characters other than blanks and tabs (and
// "|" when `barSeparates`, as between the fields of a DAT line); looks no further than the
// word past `most`.
bool holdsMoreWordsThan(std::string_view line, std::size_t most, bool barSeparates = false);

// The message the user sees for a failure: its own text, or, for memory that could not be
// had (std::bad_alloc, a length past what a text can hold), a French sentence instead of
// the name of a C++ exception.
std::string failureText(const std::exception &e);

// "Le fichier X a changé pendant sa lecture…": a file shrunk, grown or rewritten by another
// program while this one read it (see WatchedMapping). Nothing read from it is used.
FileError changedWhileReading(const std::string &path);

// The reason of a failed system call, in French for the usual cases.
std::string systemErrorText(int errnum);
