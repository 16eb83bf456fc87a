/*
 * Chooses the settings file and, when it is missing and shipped defaults go with it, creates it
 * from them. settingsFileToUse chains the steps: gather the option and the environment, choose a
 * location, then copy the defaults if needed. The choice depends only on the lookup it is given,
 * so it can be tried with made-up values.
 */
#include "ConfigFile/SettingsLocation.h"

#include "ConfigFile/Config.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"

#include <filesystem>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// A variable that is set and not empty.
std::optional<std::string> variable(const char *name) {
    std::optional<std::string> value = platform::environmentVariable(name);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

bool isAbsoluteFolder(const std::optional<std::string> &path) {
    return path && !path->empty() && platform::pathOf(*path).is_absolute();
}

} // namespace

SettingsLocation settingsLocation(const SettingsLookup &lookup) {
    // The option wins even when it is empty, unlike the variable. The empty second member means
    // that no defaults are copied if the file is missing.
    if (lookup.option)
        return {*lookup.option, {}};
    if (lookup.variable && !lookup.variable->empty())
        return {*lookup.variable, {}};
    if (lookup.resourcePrefix.empty())
        return {"ConfigFile/config.json", {}};
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
    fs::path folder;
    if (isAbsoluteFolder(lookup.xdgConfigHome))
        folder = platform::pathOf(*lookup.xdgConfigHome);
    else if (isAbsoluteFolder(lookup.home))
        folder = platform::pathOf(*lookup.home) / ".config";
    else
        throw ConfigError(fmt::format("Le dossier de configuration de l'utilisateur est inconnu (ni XDG_CONFIG_HOME ni "
                                      "HOME ne nomment un dossier) : --config CHEMIN ou la variable {} nomment le "
                                      "fichier de réglages à utiliser.",
                                      kSettingsVariable));
    // With HOME at /home/user, no XDG_CONFIG_HOME and the prefix /usr/share/orvane/, the path is
    // /home/user/.config/orvane/config.json and the defaults are
    // /usr/share/orvane/ConfigFile/config.json.
    return {platform::textOf((folder / "orvane" / "config.json").lexically_normal()),
            lookup.resourcePrefix + "ConfigFile/config.json"};
}

// The Windows folders travel in the xdgConfigHome and home fields, so settingsLocation needs no
// case for them.
SettingsLookup currentSettingsLookup(const std::optional<std::string> &option) {
    // On Windows the user's settings go in the roaming application data folder (APPDATA).
    if constexpr (platform::kWindows)
        return {resourcePrefix(), option, variable(kSettingsVariable), variable("APPDATA"), variable("USERPROFILE")};
    return {resourcePrefix(), option, variable(kSettingsVariable), variable("XDG_CONFIG_HOME"), variable("HOME")};
}

std::string prepareSettingsFile(const SettingsLocation &location) {
    // A file that exists is left as it is, so the defaults do not replace the user's settings.
    if (location.shipped.empty() || fileExists(location.path))
        return location.path;
    try {
        // Read before anything is created, so that unreadable defaults leave no new folder behind.
        const std::string defaults = readFileBytes(location.shipped);
        createPrivateFolders(platform::textOf(platform::pathOf(location.path).parent_path()));
        AtomicFile copy(location.path);
        copy.write(defaults);
        copy.commitIfAbsent(); // a copy made meanwhile by another run is as good
    } catch (const FileError &e) {
        throw ConfigError(fmt::format("Le fichier de réglages {} ne peut pas être créé à partir des réglages "
                                      "d'origine {} : {}.",
                                      location.path, location.shipped, e.reason()));
    }
    return location.path;
}

std::string settingsFileToUse(const std::optional<std::string> &option) {
    return prepareSettingsFile(settingsLocation(currentSettingsLookup(option)));
}
