#pragma once

#include "Core/AbstractClasses/File.h"

// Coordinate file (.cor). A leveling parse reads nothing from it; its one operation is
// the concatenation of a master file.
class COR : public File {
public:
    COR(const std::string &path, Config &config);
    COR(const std::string &path, Config &config, const RunContext &run);
    // Over the text of a coordinate file as an editor holds it.
    COR(const std::string &path, Config &config, TextLines lines);

    // The master with its included coordinate files, depth first, written as
    // dir_path + name + "_concat.cor" from the current lines. Returns its path; throws
    // ToolError, leaving no file, on an include line that cannot be followed.
    std::string concat_from_master_cor();
};
