#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using ordered_json = nlohmann::ordered_json;

// Folder under which resources and settings files are looked up: empty, so that they
// are found relative to the working folder (the program runs from the project root).
std::string resourcePrefix();

// The settings file could not be read or is not valid JSON.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ordered table of (key, French label).
using LabelTable = std::vector<std::pair<std::string, std::string>>;

// The settings store: the whole of ConfigFile/config.json as an ordered JSON tree.
// Member order, unknown sections and the whole/decimal distinction of numbers are kept.
class Config {
public:
    // Reads resourcePrefix() + "ConfigFile/config.json"; throws ConfigError.
    Config();
    // Reads the settings file at `path`; throws ConfigError.
    explicit Config(std::string path);

    std::string config_path;
    ordered_json config;

    // The leveling settings table (section "niv"); throws ConfigError when absent.
    const ordered_json &niv() const;
    ordered_json &niv();

    // The written form of the tree: four-space indent, non-ASCII as itself,
    // 1 stays 1 and 1.0 stays 1.0, no line end after the closing brace.
    std::string serialise() const;

    // Rewrites the settings file whole from the tree, atomically.
    void write() const;

    static const LabelTable dico_config_niv;
    static const LabelTable methodeSigma;
    static const LabelTable rayonne;
    static const LabelTable check_ar;
    static const LabelTable deniveleeRaar;

    // The label of `key` in `table`, or the key itself when the table lacks it.
    static std::string label(const LabelTable &table, const std::string &key);

private:
    void load();
};

// Typed look-ups in the "niv" table, with a clear message when a member is missing or
// of the wrong type. Numbers accept whole and decimal values alike.
std::string nivText(const ordered_json &niv, const char *key);
bool nivBool(const ordered_json &niv, const char *key);
double nivNumber(const ordered_json &niv, const char *key);
long long nivWhole(const ordered_json &niv, const char *key);
// The stored number in its shortest text form (1 stays 1, 1.0 stays 1.0).
std::string nivNumberText(const ordered_json &niv, const char *key);
