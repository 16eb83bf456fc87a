/*
 * Turns a file name into a format key, then a format key into the object that handles the file.
 * The name passes through fileNameOf, extensionOf and the table; the key then picks the class,
 * built either from disk or over lines already in memory. Each factory tests the keys itself, so a
 * new format has to be added to the table and to each factory concerned.
 */
#include "Core/Commands/FileFormats.h"

#include "Core/Formats/COR/COR.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Platform/Platform.h"

#include <fmt/format.h>

const std::vector<std::pair<std::string, std::string>> dico_formats = {
    {"DAT", "DAT"}, {"dat", "DAT"}, {"GSI", "GSI"}, {"gsi", "GSI"}, {"carnet", "carnet"},
    {"obs", "obs"}, {"AR", "AR"},   {"dn", "dn"},   {"cor", "cor"},
};

std::string extensionOf(const std::string &fileName) {
    const std::size_t dot = fileName.rfind('.');
    // A file named just "obs" thus counts as an obs file, while "a." gives an empty extension,
    // which the table does not hold.
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

std::string fileNameOf(const std::string &path) {
    const std::size_t slash = platform::lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> formatOfExtension(const std::string &extension) {
    for (const auto &[ext, key] : dico_formats)
        if (ext == extension)
            return key;
    return std::nullopt;
}

std::optional<std::string> formatOfPath(const std::string &path) {
    // The folders are dropped first so that a dot in one is not taken for the extension:
    // "/a.b/GSI" gives "GSI", not "b/GSI".
    return formatOfExtension(extensionOf(fileNameOf(path)));
}

std::string unrecognisedExtensionMessage(const std::string &extension) {
    return fmt::format("Les fichiers avec une extension '{}' ne peuvent pas s'ouvrir dans l'éditeur.", extension);
}

std::string missingFileMessage(const std::string &path) {
    return fmt::format("Le fichier {} est introuvable.", path);
}

bool isLevelingFormat(const std::string &format) {
    // Keep these keys in step with makeLevelingFile: convert relies on this test before using its
    // result without a null check.
    return format == "GSI" || format == "DAT" || format == "carnet";
}

template <class Format>
static std::unique_ptr<File> loaded(const std::string &path, Config &config, const RunContext *run) {
    if (run)
        return std::make_unique<Format>(path, config, *run);
    return std::make_unique<Format>(path, config);
}

std::unique_ptr<File> makeFileObject(const std::string &formatKey, const std::string &path, Config &config,
                                     const RunContext *run) {
    if (formatKey == "GSI")
        return loaded<GSI>(path, config, run);
    if (formatKey == "DAT")
        return loaded<DAT>(path, config, run);
    if (formatKey == "carnet")
        return loaded<Carnet>(path, config, run);
    if (formatKey == "obs" || formatKey == "AR" || formatKey == "dn")
        return loaded<OBS>(path, config, run);
    if (formatKey == "cor")
        return loaded<COR>(path, config, run);
    // A key with no class of its own still gets a plain File, so callers never receive null.
    return loaded<File>(path, config, run);
}

std::unique_ptr<LevelingFile> makeLevelingFile(const std::string &formatKey, const std::string &path,
                                               Config &config, TextLines lines, unsigned helpers) {
    if (formatKey == "GSI")
        return std::make_unique<GSI>(path, config, std::move(lines), helpers);
    if (formatKey == "DAT")
        return std::make_unique<DAT>(path, config, std::move(lines), helpers);
    if (formatKey == "carnet")
        return std::make_unique<Carnet>(path, config, std::move(lines));
    return nullptr;
}

std::unique_ptr<File> makeFileObject(const std::string &formatKey, const std::string &path, Config &config,
                                     TextLines lines) {
    // The lines are copied here, not moved: when the key is not a leveling one, the branches below
    // still need them.
    if (std::unique_ptr<LevelingFile> leveling = makeLevelingFile(formatKey, path, config, lines))
        return leveling;
    if (formatKey == "obs" || formatKey == "AR" || formatKey == "dn")
        return std::make_unique<OBS>(path, config, std::move(lines));
    if (formatKey == "cor")
        return std::make_unique<COR>(path, config, std::move(lines));
    return std::make_unique<File>(path, config, std::move(lines));
}
