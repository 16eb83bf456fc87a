#pragma once

#include "Core/AbstractClasses/File.h"

#include <string>

class BlockWriter;
class IncludeWalk;
struct IncludeStep;

// Concatenation of a master observation or coordinate file with the files its include
// lines name, depth first, each included file after a numbered banner. The output is
// written as it is made, so that only the files being walked are held in memory.
class Concatenation {
public:
    // `extension` is ".obs" or ".cor": the kind of file the include lines name.
    explicit Concatenation(std::string extension);

    // Writes the master's current lines with its included files as
    // dir_path + name + "_concat" + extension and returns that path. Throws ToolError, and
    // leaves no file, on an include line without the extension, an included file that is
    // missing or cannot be decoded, or a file that includes itself directly or through others.
    std::string concatenate(const File &master);

    // The include line of `step`: its banner and its path line written to `out`, the counter
    // moved on, and its file entered in `walk`, whose lines are then the walk's next steps.
    void read_call_file_line(BlockWriter &out, IncludeWalk &walk, const IncludeStep &step);

    // The number the next banner takes.
    int counter() const { return counter_; }

private:
    std::string extension_;
    int counter_ = 1;
};
