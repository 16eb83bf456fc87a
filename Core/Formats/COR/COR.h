#pragma once

#include "Core/AbstractClasses/File.h"

// Coordinate file (.cor). A leveling parse reads nothing from it.
class COR : public File {
public:
    COR(const std::string &path, Config &config);
};
