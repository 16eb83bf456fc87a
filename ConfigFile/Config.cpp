#include "ConfigFile/Config.h"

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"

#include <cmath>
#include <fmt/format.h>

std::string resourcePrefix() {
    return "";
}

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

std::string Config::label(const LabelTable &table, const std::string &key) {
    for (const auto &[k, v] : table)
        if (k == key)
            return v;
    return key;
}

Config::Config() : config_path(resourcePrefix() + "ConfigFile/config.json") {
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
    if (!config.is_object())
        throw ConfigError(fmt::format("Le fichier de réglages {} doit contenir un objet JSON.", config_path));
}

const ordered_json &Config::niv() const {
    auto it = config.find("niv");
    if (it == config.end() || !it->is_object())
        throw ConfigError(fmt::format("Le fichier de réglages {} n'a pas de section « niv ».", config_path));
    return *it;
}

ordered_json &Config::niv() {
    return const_cast<ordered_json &>(static_cast<const Config *>(this)->niv());
}

std::string Config::serialise() const {
    return config.dump(4, ' ', false);
}

void Config::write() const {
    writeFileAtomically(config_path, serialise());
}

static const ordered_json &member(const ordered_json &niv, const char *key) {
    auto it = niv.find(key);
    if (it == niv.end())
        throw ConfigError(fmt::format("Réglage de nivellement « {} » absent du fichier de réglages", key));
    return *it;
}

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
    if (v.is_number_integer())
        return v.get<long long>();
    if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())
        return static_cast<long long>(v.get<double>());
    wrongType(key, "un nombre entier");
}

std::string nivNumberText(const ordered_json &niv, const char *key) {
    const ordered_json &v = member(niv, key);
    if (!v.is_number())
        wrongType(key, "un nombre");
    return v.dump();
}
