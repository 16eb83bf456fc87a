#pragma once

#include "Core/AbstractClasses/LevelingFile.h"
#include "Core/Common/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

// Leveling field book (.carnet).
class Carnet : public LevelingFile {
public:
    Carnet(const std::string &path, Config &config);
    Carnet(const std::string &path, Config &config, const RunContext &run);
    Carnet(const std::string &path, Config &config, TextLines lines);
    // Made only to write the field book at `path` (see File::ForWriting).
    Carnet(const std::string &path, Config &config, ForWriting);

    // Writes the field book from contenu_niv to `path`, replacing it.
    void writeCarnetNiv(const std::string &path, RunContext &run);
    // Writes the field book of `content` to `path`, replacing it; what is missing from it
    // (an altitude, a backsight line) is said to `run`.
    void writeCarnetNiv(const std::string &path, const ContentFileNiv &content, RunContext &run);
    // The conversions of a field book back into instrument records, not written yet: a file
    // saying so, beside the field book. Return its path.
    std::string to_gsi_niv();
    std::string to_dat_niv();

protected:
    ContentFileNiv readTraverses(RunContext &run, const TraverseHandOver &handOver) override;
    void refreshEffectiveContent() override;
};

// Whether `line` is the heading's "### fichier créé le …" line: two field books that differ
// only there hold the same readings.
bool isFieldBookStampLine(std::string_view line);

// Writes the field book of a record's leveling content beside the record (its folder, its
// base name and ".carnet"), replacing any earlier one, and returns the field book's path.
std::string writeFieldBookBeside(const File &record, const std::optional<ContentFileNiv> &content, RunContext &run);

// A record's field book written as its traverses come, one after the other (see
// TraverseConveyor): the same text as writeCarnetNiv gives for the whole content. The file
// is opened at the first traverse; nothing replaces the file at `path` before commit(), and
// a writer dropped before leaves it as it was.
class FieldBookWriter {
public:
    explicit FieldBookWriter(std::string path);
    ~FieldBookWriter();
    FieldBookWriter(const FieldBookWriter &) = delete;
    FieldBookWriter &operator=(const FieldBookWriter &) = delete;

    // Appends the traverse's heading and lines, saying to `said` what writeCarnetNiv says
    // about it. Throws ValueError for a reading or an altitude that cannot be written,
    // FileError.
    void add(const CheminementNiv &traverse, DiagnosticSink &said);
    // Replaces the file at `path`; throws FileError.
    void commit();

private:
    void open();

    std::string path_;
    std::optional<AtomicFile> file_;
    std::optional<BlockWriter> out_;
    int traverses_ = 0;    // numbered so far
    int collimations_ = 0; // numbered so far
};
