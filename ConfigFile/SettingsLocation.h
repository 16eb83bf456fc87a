#pragma once

#include <optional>
#include <string>

// Which settings file the program reads, and rewrites when the settings dialog saves:
//  1. the file named by --config CHEMIN;
//  2. else the file named by the environment variable ORVANE_CONFIG, when it is not empty;
//  3. else, run from its source folder, ConfigFile/config.json of the working folder;
//  4. else, installed, the user's own file config.json in the folder "orvane" of the user's
//     configuration folder ($XDG_CONFIG_HOME, or ~/.config), copied from the shipped
//     defaults the first time it is wanted.
// The hand-over file of the epoch-suffix tool, config_suffix.json, lives beside it.

// The environment variable that names the settings file to use.
inline constexpr const char kSettingsVariable[] = "ORVANE_CONFIG";

// What the choice depends on.
struct SettingsLookup {
    std::string resourcePrefix;                 // empty: run from the source folder
    std::optional<std::string> option;          // --config CHEMIN
    std::optional<std::string> variable;        // ORVANE_CONFIG
    std::optional<std::string> xdgConfigHome;   // XDG_CONFIG_HOME
    std::optional<std::string> home;            // HOME
};

// The settings file chosen.
struct SettingsLocation {
    std::string path;    // the file read, and rewritten by a save
    std::string shipped; // the defaults copied to `path` when it is missing; empty: none
};

// The settings file that `lookup` leads to. Throws ConfigError when the installed program
// wants the user's file and neither XDG_CONFIG_HOME nor HOME names an absolute folder.
SettingsLocation settingsLocation(const SettingsLookup &lookup);

// The lookup of this run: its resource prefix, `option` and the environment.
SettingsLookup currentSettingsLookup(const std::optional<std::string> &option);

// Copies the shipped defaults to the location's file when it has defaults and is missing
// (the folders made as needed, the file written beside and renamed into place, a file that
// appeared meanwhile left alone); gives the file's path. Throws ConfigError when the copy
// cannot be made.
std::string prepareSettingsFile(const SettingsLocation &location);

// The settings file of this run, ready to be read: prepareSettingsFile of the location that
// `option` and the environment lead to. Throws ConfigError.
std::string settingsFileToUse(const std::optional<std::string> &option);
