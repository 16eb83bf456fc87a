#pragma once

#include <optional>
#include <string>
#include <unordered_map>

// Comparison of observed height differences with the altitudes of a coordinate file.

// Point name to altitude, both as written: the second and fifth fields of every line of at
// least five fields, the last line of a name winning. The file is read as UTF-8 without
// detection. Throws ToolError when it cannot be read or decoded.
using AltitudeTable = std::unordered_map<std::string, std::string>;
AltitudeTable read_base_cor(const std::string &path);

// One row of the .dn report: gap in millimetres (absent: "-"), origin, target, observed value
// in metres, coordinate difference in metres (absent: "-"), sigma in millimetres, distance.
std::string write_line_compare(std::optional<double> gapMm, const std::string &origin,
                               const std::string &target, double sigma, double value,
                               std::optional<double> coordinateDifference, const std::string &distance);
