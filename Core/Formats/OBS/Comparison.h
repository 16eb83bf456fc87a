#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Comparison of observed height differences with the altitudes of a coordinate file.

// Point name to altitude, both as written, the last line of a name winning. A point line
// gives its point and altitude in one of two forms:
// - code, point, east, north, altitude (at least five fields): the second and fifth fields;
//   a negative code deactivates the point, which then gives no altitude;
// - point, east, north, altitude (at least four fields, the east a figure with decimals), as
//   a network adjustment lists its adjusted coordinates: the first and fourth fields.
// A line whose first field begins with "*" is a comment. The file is read as UTF-8 without
// detection. Throws ToolError when it cannot be read or decoded. A point given again with
// another altitude is said to `run` in a WARNING naming both lines and the altitude kept.
class RunContext;
using AltitudeTable = std::unordered_map<std::string, std::string>;
AltitudeTable read_base_cor(const std::string &path, RunContext *run = nullptr);

// The point and altitude that the fields of one coordinate line give (see read_base_cor),
// or nothing.
std::optional<std::pair<std::string, std::string>> altitudeOfLine(std::vector<std::string> &fields);

// One row of the .dn report: gap in millimetres (absent: "-"), origin, target, observed value
// in metres, coordinate difference in metres (absent: "-"), sigma in millimetres, distance.
std::string write_line_compare(std::optional<double> gapMm, const std::string &origin,
                               const std::string &target, double sigma, double value,
                               std::optional<double> coordinateDifference, const std::string &distance);
