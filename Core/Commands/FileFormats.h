#pragma once

#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Core/AbstractClasses/LevelingFile.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The file formats the program knows, by the extension of a file's name, and the file object
// of each: what the window's tabs and every command make of a file or of an editor's text.

// File extension to format key, compared case-sensitively.
extern const std::vector<std::pair<std::string, std::string>> dico_formats;

// The text after the last "." of a file name; the whole name when it has no ".".
std::string extensionOf(const std::string &fileName);

// The last component of a path.
std::string fileNameOf(const std::string &path);

// Format key of an extension, or nothing when it is not recognised.
std::optional<std::string> formatOfExtension(const std::string &extension);

// Format key of the file at `path`, by its name, or nothing when its extension is not recognised.
std::optional<std::string> formatOfPath(const std::string &path);

// "Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans l'éditeur."
std::string unrecognisedExtensionMessage(const std::string &extension);

// "Le fichier /a/b.GSI est introuvable." — a source named that does not exist.
std::string missingFileMessage(const std::string &path);

// Whether files of `format` hold leveling traverses (a record or a field book).
bool isLevelingFormat(const std::string &format);

// The file object of a format key (GSI, DAT, Carnet, OBS for obs/AR/dn, COR), loaded from
// the file at `path` (created empty when missing), into memory. Throws FileError when the
// file cannot be created or read.
// With `run`, the file is read as `run` says, its loading reported to it.
std::unique_ptr<File> makeFileObject(const std::string &formatKey, const std::string &path, Config &config,
                                     const RunContext *run = nullptr);

// The file object of a format key over `lines`, the text of the file at `path` as loaded or
// as an editor holds it; the disk is not touched.
std::unique_ptr<File> makeFileObject(const std::string &formatKey, const std::string &path, Config &config,
                                     TextLines lines);

// The same for a leveling format (GSI, DAT, carnet); nothing for another format. `helpers`
// threads may help look over the lines.
std::unique_ptr<LevelingFile> makeLevelingFile(const std::string &formatKey, const std::string &path,
                                               Config &config, TextLines lines, unsigned helpers = 0);
