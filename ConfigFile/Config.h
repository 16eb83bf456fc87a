#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using ordered_json = nlohmann::ordered_json;

// Folder under which the icons, the guide and the shipped settings are looked up, with its
// final "/": the data folder of the installed program (see installedDataFolder), whatever
// the working folder; empty when the program runs from its source folder, so that they are
// found relative to the working folder (the project root).
std::string resourcePrefix();

// The data folder that an installed program at `programPath` ships its files in: the folder
// "orvane" of the data folder beside its "bin" (/usr/bin/orvane: /usr/share/orvane/), with
// its final "/", when it holds the resources and the default settings; empty otherwise.
std::string installedDataFolder(const std::string &programPath);

// The settings file could not be read or is not valid JSON.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ordered table of (key, French label).
using LabelTable = std::vector<std::pair<std::string, std::string>>;

// One leveling setting as the settings dialog lets the user enter it: a choice from its
// label table, a check box, or a number in the range of its spin box. The store refuses a
// settings file holding a value the dialog could not have saved.
struct NivSetting {
    enum class Kind { Choice, Boolean, Whole, Decimal };
    const char *key;
    Kind kind;
    double minimum = 0; // Whole and Decimal: the spin box's range
    double maximum = 0;
    int decimals = 0;                    // Decimal: the decimals shown and saved
    const LabelTable *choices = nullptr; // Choice: its values and their labels

    // The value `v` as the dialog could have saved it (JSON type, range, choice).
    bool accepts(const ordered_json &v) const;
    // What the setting expects, for messages: "un nombre entier de 0 à 99".
    std::string expected() const;
};

// The settings store: the whole of the settings file as an ordered JSON tree.
// Member order, unknown sections and the whole/decimal distinction of numbers are kept.
class Config {
public:
    // Reads the settings file the program uses (settingsFileToUse, without --config);
    // throws ConfigError, also when a leveling setting holds a value outside its range or
    // its table of choices.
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

    // The thirteen leveling settings, in the order of dico_config_niv.
    static const std::vector<NivSetting> niv_settings;
    // The setting of `key`, or nothing when `key` is not a leveling setting.
    static const NivSetting *nivSetting(std::string_view key);

    // The label of `key` in `table`, or the key itself when the table lacks it.
    static std::string label(const LabelTable &table, const std::string &key);

private:
    void load();
    // Refuses a "niv" member outside what the settings dialog accepts; throws ConfigError.
    void checkNiv() const;
};

// Typed look-ups in the "niv" table, with a clear message when a member is missing or
// of the wrong type. Numbers accept whole and decimal values alike.
std::string nivText(const ordered_json &niv, const char *key);
bool nivBool(const ordered_json &niv, const char *key);
double nivNumber(const ordered_json &niv, const char *key);
long long nivWhole(const ordered_json &niv, const char *key);
// The stored number in its shortest text form (1 stays 1, 1.0 stays 1.0).
std::string nivNumberText(const ordered_json &niv, const char *key);
