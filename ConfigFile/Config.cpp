/*
 * Finds the installed data folder, loads the JSON settings file and gives typed access to its niv
 * section. Both constructors go through load(), which parses the file and runs checkNiv() against
 * the niv_settings table, so a Config that exists has passed that check. Commands take the section
 * from niv() and read it with nivText, nivBool and the other readers, which throw ConfigError on
 * an absent key or a wrong type. Changes made through the non-const niv() stay in memory until
 * write().
 */
#include "ConfigFile/Config.h"

#include "ConfigFile/SettingsLocation.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"

#include <cmath>
#include <filesystem>
#include <fmt/format.h>

// Where the data folder is from the folder of the programs, as the install rules lay them out.
#ifndef ORVANE_DATA_FROM_BIN
#define ORVANE_DATA_FROM_BIN "../share/orvane"
#endif

// Gives an empty string when the program is not installed. With the default layout,
// /usr/bin/orvane-cli leads to /usr/share/orvane/, with the final slash so that a relative name
// can be appended directly.
std::string installedDataFolder(const std::string &programPath) {
    if (programPath.empty())
        return {};
    namespace fs = std::filesystem;
    // lexically_normal only removes the ".." from the text; it does not follow symbolic links.
    const fs::path data = (platform::pathOf(programPath).parent_path() / ORVANE_DATA_FROM_BIN).lexically_normal();
    // With an error code, a folder that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(data / "Ressources", ec) || !fs::is_regular_file(data / "ConfigFile" / "config.json", ec))
        return {};
    std::string folder = platform::textOf(data);
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// An empty prefix leaves the names appended to it relative to the current folder.
std::string resourcePrefix() {
    // Whether the program is installed does not change while it runs: looked up once.
    static const std::string prefix = installedDataFolder(runningProgramPath());
    return prefix;
}

// Keys are the names in the settings file, labels the text to show. Labels are not unique
// (min_crap and min_crap2 share one), so a setting is identified by its key.
const LabelTable Config::dico_config_niv = {
    {"methodeSigma", "Gestion des écarts types"},
    {"suppr_crapauds", "Conversion avec suppression des crapauds"},
    {"verbose", "Commentaires détaillés dans les fichiers obs"},
    {"nbDec_dist", "Nombre de décimales pour les distances en commentaire"},
    {"ref_stdv", "Écart-type de référence en mm"},
    {"rayonne", "Méthode de réduction des coups rayonnés"},
    {"deniveleeRaar", "Méthode de réduction des dénivelées RAAR"},
    {"check_ar", "Vérifier la fermeture aller-retour"},
    {"min_crap", "Borne minimum"},
    {"max_crap", "Borne maximum"},
    {"second_interval", "Booléen pour activer ou non le deuxième intervalle de crapauds"},
    {"min_crap2", "Borne minimum"},
    {"max_crap2", "Borne maximum"},
};

// In this table and the three after it, the first text is the value stored in the file and the
// second its label. niv_settings points to them, so an entry added here is accepted by the check
// and listed in its message.
const LabelTable Config::methodeSigma = {
    {"obs", "Sigma mesuré"},
    {"dist", "Sigma pondéré sur la distance"},
    {"nbPortees", "Sigma pondéré sur le nombre de portées"},
};

const LabelTable Config::rayonne = {
    {"FromLastBacksight", "Depuis le dernier coup arrière"},
    {"FromLastSight", "Depuis la dernière visée"},
};

const LabelTable Config::check_ar = {
    {"KeepAllDeniv", "Afficher toutes les dénivelées"},
    {"JustDenivMult", "Afficher uniquement les dénivelées multiples"},
};

const LabelTable Config::deniveleeRaar = {
    {"2deniv", "Deux portées, aller et retour"},
    {"1deniv", "Une portée moyenne, écart-type de deux portées indépendantes"},
    {"1denivSigma1", "Une portée moyenne, écart-type d'une portée simple"},
};

using Kind = NivSetting::Kind;

// Bounds are inclusive, and the number after them is the count of decimals shown in messages. A
// Choice row must name its table, since accepts() and expected() dereference it untested. Rows are
// checked in this order, so of several bad values the first one listed here is reported.
const std::vector<NivSetting> Config::niv_settings = {
    {"methodeSigma", Kind::Choice, 0, 0, 0, &Config::methodeSigma},
    {"suppr_crapauds", Kind::Boolean},
    {"verbose", Kind::Boolean},
    {"nbDec_dist", Kind::Whole, 0, 99},
    {"ref_stdv", Kind::Decimal, 0, 99.99, 2},
    {"rayonne", Kind::Choice, 0, 0, 0, &Config::rayonne},
    {"deniveleeRaar", Kind::Choice, 0, 0, 0, &Config::deniveleeRaar},
    {"check_ar", Kind::Choice, 0, 0, 0, &Config::check_ar},
    {"min_crap", Kind::Whole, 0, 10000000},
    {"max_crap", Kind::Whole, 0, 10000000},
    {"second_interval", Kind::Boolean},
    {"min_crap2", Kind::Whole, 0, 10000000},
    {"max_crap2", Kind::Whole, 0, 10000000},
};

const NivSetting *Config::nivSetting(std::string_view key) {
    // The pointer returned leads into the static table and stays valid while the program runs; an
    // unknown key gives null.
    for (const NivSetting &s : niv_settings)
        if (key == s.key)
            return &s;
    return nullptr;
}

// Types are not converted: 1 is refused for a Boolean, and "3" for a number.
bool NivSetting::accepts(const ordered_json &v) const {
    switch (kind) {
    case Kind::Boolean:
        return v.is_boolean();
    case Kind::Choice:
        if (!v.is_string())
            return false;
        for (const auto &[value, label] : *choices)
            if (value == v.get_ref<const std::string &>())
                return true;
        return false;
    case Kind::Whole:
    case Kind::Decimal: {
        if (!v.is_number())
            return false;
        const double x = v.get<double>();
        if (!(minimum <= x && x <= maximum)) // also refuses a number too large for a double
            return false;
        // A whole setting takes 3 and 3.0 but refuses 3.5. For a decimal one the count of decimals
        // is not enforced: 1.234 passes for ref_stdv.
        return kind == Kind::Decimal || v.is_number_integer() || std::floor(x) == x;
    }
    }
    return false;
}

std::string NivSetting::expected() const {
    switch (kind) {
    case Kind::Boolean:
        return "true ou false";
    case Kind::Choice: {
        std::string values;
        for (const auto &[value, label] : *choices)
            values += (values.empty() ? "" : ", ") + value;
        return "un de ces choix : " + values;
    }
    case Kind::Whole:
        return fmt::format("un nombre entier de {} à {}", minimum, maximum);
    case Kind::Decimal:
        // Each bound is followed by its precision, which is why decimals is passed twice; ref_stdv
        // gives "un nombre de 0.00 à 99.99".
        return fmt::format("un nombre de {:.{}f} à {:.{}f}", minimum, decimals, maximum, decimals);
    }
    return {};
}

std::string Config::label(const LabelTable &table, const std::string &key) {
    for (const auto &[k, v] : table)
        if (k == key)
            return v;
    // A key absent from the table is its own label, so an unknown value still shows as something.
    return key;
}

Config::Config() : config_path(settingsFileToUse(std::nullopt)) {
    load();
}

Config::Config(std::string path) : config_path(std::move(path)) {
    load();
}

void Config::load() {
    std::string bytes;
    try {
        bytes = readFileBytes(config_path);
    } catch (const FileError &e) {
        throw ConfigError(fmt::format("Le fichier de réglages {} ne peut pas être lu : {}.", config_path, e.reason()));
    }
    try {
        config = ordered_json::parse(bytes);
    } catch (const nlohmann::json::parse_error &e) {
        throw ConfigError(fmt::format("Le fichier de réglages {} n'est pas un JSON valide (octet {}).", config_path,
                                      e.byte));
    }
    // Valid JSON may also be a list or a bare number; those are refused here.
    if (!config.is_object())
        throw ConfigError(fmt::format("Le fichier de réglages {} doit contenir un objet JSON.", config_path));
    checkNiv();
}

void Config::checkNiv() const {
    auto section = config.find("niv");
    if (section == config.end() || !section->is_object())
        return; // reported by niv() when a command needs it
    for (const NivSetting &s : niv_settings) {
        auto it = section->find(s.key);
        // An absent setting passes here and is reported by member() when a command reads it. Keys
        // of the file that are not in the table are not looked at.
        if (it == section->end() || s.accepts(*it))
            continue;
        // A value typed by hand may be anything: quote its beginning only.
        std::string value = it->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        if (value.size() > 80)
            value = value.substr(0, 80) + "…";
        throw ConfigError(
            fmt::format("Le fichier de réglages {} : le réglage de nivellement « {} » vaut {} ; "
                        "{} est attendu.",
                        config_path, s.key, value, s.expected()));
    }
}

const ordered_json &Config::niv() const {
    auto it = config.find("niv");
    if (it == config.end() || !it->is_object())
        throw ConfigError(fmt::format("Le fichier de réglages {} n'a pas de section « niv ».", config_path));
    return *it;
}

ordered_json &Config::niv() {
    // Reuses the const version and its error. Removing const is allowed because this object is not
    // const here.
    return const_cast<ordered_json &>(static_cast<const Config *>(this)->niv());
}

std::string Config::serialise() const {
    return config.dump(4, ' ', false);
}

void Config::write() const {
    // The values are not checked again here: one that NivSetting::accepts refuses would be
    // written, and the next load would then reject the file.
    writeFileAtomically(config_path, serialise());
}

static const ordered_json &member(const ordered_json &niv, const char *key) {
    auto it = niv.find(key);
    if (it == niv.end())
        throw ConfigError(fmt::format("Réglage de nivellement « {} » absent du fichier de réglages", key));
    return *it;
}

// Being noreturn, it lets the readers below carry on after their test without an else, and lets
// nivWhole end without a return.
[[noreturn]] static void wrongType(const char *key, const char *expected) {
    throw ConfigError(fmt::format("Réglage de nivellement « {} » : {} attendu", key, expected));
}

std::string nivText(const ordered_json &niv, const char *key) {
    const ordered_json &v = member(niv, key);
    if (!v.is_string())
        wrongType(key, "un texte");
    return v.get<std::string>();
}

bool nivBool(const ordered_json &niv, const char *key) {
    const ordered_json &v = member(niv, key);
    if (!v.is_boolean())
        wrongType(key, "un booléen");
    return v.get<bool>();
}

double nivNumber(const ordered_json &niv, const char *key) {
    const ordered_json &v = member(niv, key);
    if (!v.is_number())
        wrongType(key, "un nombre");
    return v.get<double>();
}

long long nivWhole(const ordered_json &niv, const char *key) {
    const ordered_json &v = member(niv, key);
    // Must come before the next test, which is also true for unsigned numbers: a value above
    // 9223372036854775807 does not fit in a long long. The limit used is a little lower, in line
    // with the one for decimals below.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > 9200000000000000000ULL)
        wrongType(key, "un nombre entier");
    if (v.is_number_integer())
        return v.get<long long>();
    // A whole decimal number within the range of the result (beyond it the conversion
    // would be undefined).
    if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() &&
        std::fabs(v.get<double>()) < 9.2e18)
        return static_cast<long long>(v.get<double>());
    // Reached by 3.5, by 1e19 and by anything that is not a number; 3.0 has already been returned
    // as 3.
    wrongType(key, "un nombre entier");
}

std::string nivNumberText(const ordered_json &niv, const char *key) {
    const ordered_json &v = member(niv, key);
    if (!v.is_number())
        wrongType(key, "un nombre");
    // Gives the number as JSON writes it, without a fixed count of decimals: 2 stays "2", 2.0
    // stays "2.0", and 0.30 becomes "0.3".
    return v.dump();
}
