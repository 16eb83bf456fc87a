#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Common/FileSystem.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <optional>
#include <string>
#include <vector>

// What writing an observation file gives back: its path, whether some height difference
// starts and ends on the same point, and those points in file order.
struct ObsWriteResult {
    std::string path;
    bool error = false;
    std::vector<std::string> samePointNames;
};

// Leveling field book (.carnet).
class Carnet : public File {
public:
    Carnet(const std::string &path, Config &config);
    // Made only to write the field book at `path` (see File::ForWriting).
    Carnet(const std::string &path, Config &config, ForWriting);

    std::optional<ContentFileNiv> contenu_niv;

    void parse_niv() override;
    // The same parse, each traverse handed over as soon as it is assembled rather than kept:
    // no model is left (contenu_niv is emptied).
    void parseHandingOver(const TraverseHandOver &handOver);
    // Writes the field book from contenu_niv to `path`, replacing it.
    void writeCarnetNiv(const std::string &path);
    // Writes the field book of `content` to `path`, replacing it.
    void writeCarnetNiv(const std::string &path, const ContentFileNiv &content);
    // Reduces the last parse into an observation file beside the field book.
    // false: the setting suppr_crapauds decides; true: turning points are removed.
    ObsWriteResult to_obs_niv(bool suppr_crapauds = false);
    std::string to_gsi_niv();
    std::string to_dat_niv();

protected:
    void refreshEffectiveContent() override;
};

// Writes the field book of a record's leveling content beside the record (its folder, its
// base name and ".carnet"), replacing any earlier one, and returns the field book's path.
std::string writeFieldBookBeside(const File &record, const std::optional<ContentFileNiv> &content);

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

    // Appends the traverse's heading and lines, saying what writeCarnetNiv says about it.
    // Throws ValueError for a reading or an altitude that cannot be written, FileError.
    void add(const CheminementNiv &traverse);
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
