/*
 * Turns a leveling file of one format into another, from the choice of its reader to the texts
 * shown to the user. An extension gives a format key, the key gives a File object, and the key
 * with the chosen destination gives the steps and the paths they write. A step runs in one of two
 * ways: writeDestination works from content already parsed, parseAndWriteDestination feeds the
 * writer while the parse goes on. RunOutputs remembers what a run has written, so that a later
 * source does not replace it.
 */
#include "Core/Conversion/Conversion.h"

#include "Core/Common/FileSystem.h"
#include "Core/Formats/COR/COR.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/OBS/ObsNivWriter.h"
#include "Core/Formats/TraverseConveyor.h"

#include <fmt/format.h>

// Matched letter for letter: "dat" and "DAT" are both known, "Dat" is not.
const std::vector<std::pair<std::string, std::string>> dico_formats = {
    {"DAT", "DAT"}, {"dat", "DAT"}, {"GSI", "GSI"}, {"gsi", "GSI"}, {"carnet", "carnet"},
    {"obs", "obs"}, {"AR", "AR"},   {"dn", "dn"},   {"cor", "cor"},
};

// Cuts at the last dot: "a.b.GSI" gives "GSI". A name without a dot is returned whole, so a file
// called just "carnet" passes for one with that extension.
std::string extensionOf(const std::string &fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

std::optional<std::string> formatOfExtension(const std::string &extension) {
    for (const auto &[ext, key] : dico_formats)
        if (ext == extension)
            return key;
    return std::nullopt;
}

std::string unrecognisedExtensionMessage(const std::string &extension) {
    return fmt::format("Les fichiers avec une extension '{}' ne peuvent pas s'ouvrir dans l'éditeur.", extension);
}

// Three keys share the OBS reader. A key that matches none gives a plain File rather than a null
// pointer, so callers need no null test.
std::unique_ptr<File> makeFileObject(const std::string &formatKey, const std::string &path, Config &config) {
    if (formatKey == "GSI")
        return std::make_unique<GSI>(path, config);
    if (formatKey == "DAT")
        return std::make_unique<DAT>(path, config);
    if (formatKey == "carnet")
        return std::make_unique<Carnet>(path, config);
    if (formatKey == "obs" || formatKey == "AR" || formatKey == "dn")
        return std::make_unique<OBS>(path, config);
    if (formatKey == "cor")
        return std::make_unique<COR>(path, config);
    return std::make_unique<File>(path, config);
}

std::unique_ptr<File> openSource(const std::string &formatKey, const std::string &path, Config &config) {
    // Comes before the object is built, so a path that fails this check never reaches a reader's
    // constructor.
    requireRegularFile(path);
    return makeFileObject(formatKey, path, config);
}

// An obs source gets a label that explains the refusal and an empty list of formats. In the other
// answers the last value is one of the listed formats.
DestinationChoice destinationChoice(const std::string &format) {
    if (format == "obs")
        return {"Pas de conversion possible depuis un fichier obs de nivellement.", {}, ""};
    const std::string label = "Sélectionnez le format de sortie désiré parmi ceux-ci :";
    if (format == "carnet")
        return {label, {"GSI", "DAT", "obs"}, "obs"};
    return {label, {"carnet", "obs"}, "carnet"};
}

std::optional<std::string> conversionRefusal(const std::string &format) {
    // A coordinate file holds altitudes, not readings: no field book or observation file
    // can be made from it.
    if (format == "cor")
        return "Pas de conversion possible depuis un fichier de coordonnées cor.";
    return std::nullopt;
}

// The field book is the hub between formats: GSI to obs gives {carnet, obs}, GSI to carnet gives
// {carnet}, and carnet to DAT gives {DAT}, with no detour.
std::vector<std::string> conversionPlan(const std::string &format, const std::string &button) {
    std::vector<std::string> plan;
    if (format != "carnet" && button != "carnet")
        plan.push_back("carnet");
    plan.push_back(button);
    return plan;
}

// Follows the plan without touching the disk. For a.GSI with {carnet, obs}, the first step gives
// a.carnet and makes stepFormat "carnet", which lets the second give a.obs. With {obs} alone,
// stepFormat is still "GSI", so the list is empty.
std::vector<std::string> plannedOutputs(const std::string &format, const std::string &path,
                                        const std::vector<std::string> &plan) {
    const std::string beside = File::folderOf(path) + File::baseNameOf(path);
    const bool record = format == "GSI" || format == "DAT";
    std::vector<std::string> outputs;
    // Format the next step reads: the source's at first, then that of the file the step before
    // wrote.
    std::string stepFormat = format;
    for (const std::string &destination : plan) {
        if (destination == "carnet" && record)
            outputs.push_back(beside + ".carnet");
        else if (destination == "obs" && stepFormat == "carnet")
            outputs.push_back(beside + ".obs");
        else if ((destination == "GSI" || destination == "DAT") && stepFormat == "carnet")
            outputs.push_back(beside + "_out." + destination);
        else
            break; // nothing written: the steps after it do not run
        stepFormat = destination;
    }
    return outputs;
}

std::optional<std::string> destinationPath(const File &file, const std::string &format,
                                           const std::string &destination) {
    const std::vector<std::string> outputs = plannedOutputs(format, file.path, {destination});
    if (outputs.empty())
        return std::nullopt;
    return outputs.front();
}

// Two sources can lead to one output: a.GSI and a.DAT both give a.carnet, so the second is refused
// once the first is recorded. Paths are compared in absolute form, while the message quotes them
// as they were given to record().
std::optional<std::string> RunOutputs::refusal(const std::string &source,
                                               const std::vector<std::string> &outputs) const {
    for (const std::string &output : outputs) {
        const std::string absolute = absoluteNormalPath(output);
        for (const Written &w : written_)
            if (w.absolutePath == absolute)
                return fmt::format(
                    "{} : conversion refusée : elle remplacerait {}, écrit par {} dans cette même "
                    "exécution.",
                    source, w.path, w.source);
    }
    return std::nullopt;
}

namespace {

// Whether some traverse of the content holds a span.
bool holdsSpan(const std::optional<ContentFileNiv> &content) {
    // Content that was not parsed, or was released, counts as empty.
    if (!content)
        return false;
    for (const CheminementNiv &traverse : content->getListeCheminements())
        if (traverse.getNbPortees() > 0)
            return true;
    return false;
}

std::string noReadingRefusal(const File &record) {
    return "Aucune lecture de nivellement reconnue dans le fichier " + record.path;
}

std::string noTraverseRefusal(const File &fieldBook) {
    return "Aucun cheminement de nivellement dans le carnet " + fieldBook.path +
           " : aucun fichier d'observations n'a été écrit.";
}

} // namespace

// Judges the parsed content, so the file must be parsed first; otherwise even a full record is
// refused. Pairs of formats outside the two branches get no refusal here.
std::optional<std::string> emptySourceRefusal(const File &file, const std::string &format,
                                              const std::string &destination) {
    if (destination == "carnet" && format != "carnet") {
        // Stays null for a source that is neither GSI nor DAT, which tells "not a record" from a
        // record whose content is empty.
        const std::optional<ContentFileNiv> *content = nullptr;
        if (const auto *gsi = dynamic_cast<const GSI *>(&file))
            content = &gsi->contenu_niv;
        else if (const auto *dat = dynamic_cast<const DAT *>(&file))
            content = &dat->contenu_niv;
        if (content && !holdsSpan(*content))
            return noReadingRefusal(file);
    } else if (destination == "obs" && format == "carnet") {
        if (const auto *carnet = dynamic_cast<const Carnet *>(&file); carnet && !holdsSpan(carnet->contenu_niv))
            return noTraverseRefusal(file);
    }
    return std::nullopt;
}

void RunOutputs::record(const std::string &source, const std::string &written) {
    written_.push_back({absoluteNormalPath(written), written, source});
}

// Needs parsed content. The refusal is settled before any writer is called, so an empty source
// leaves an earlier output as it was. A pair of formats that matches no branch returns the result
// as constructed.
StepResult writeDestination(File &file, const std::string &format, const std::string &destination,
                            bool forceRemoval) {
    StepResult result;
    if (std::optional<std::string> refusal = emptySourceRefusal(file, format, destination)) {
        result.refusal = std::move(refusal);
        return result;
    }
    if (destination == "GSI" || destination == "DAT") {
        if (auto *carnet = dynamic_cast<Carnet *>(&file))
            result.writtenPath = destination == "GSI" ? carnet->to_gsi_niv() : carnet->to_dat_niv();
    } else if (destination == "carnet" && format != "carnet") {
        // Only instrument records have a field-book writer; other sources write nothing.
        if (auto *gsi = dynamic_cast<GSI *>(&file))
            result.writtenPath = gsi->to_carnet_niv();
        else if (auto *dat = dynamic_cast<DAT *>(&file))
            result.writtenPath = dat->to_carnet_niv();
    } else if (destination == "obs" && format == "carnet") {
        if (auto *carnet = dynamic_cast<Carnet *>(&file)) {
            ObsWriteResult written = carnet->to_obs_niv(forceRemoval);
            result.writtenPath = written.path;
            result.samePointNames = std::move(written.samePointNames);
        }
    }
    return result;
}

// The pairs parseAndWriteDestination can take; ask this before calling it.
bool writesWhileReading(const std::string &format, const std::string &destination) {
    return (destination == "carnet" && (format == "GSI" || format == "DAT")) ||
           (destination == "obs" && format == "carnet");
}

// Expects a pair that writesWhileReading accepts: the casts to references throw std::bad_cast on a
// file of another type. An exception from the parse itself leaves this function, whereas one from
// the writer is kept in writeError for the caller.
OneWalkStep parseAndWriteDestination(File &file, const std::string &format, const std::string &destination,
                                     bool forceRemoval) {
    OneWalkStep step;
    // The writer takes the traverses on its own thread; what it says and its error wait
    // for the end of the parse.
    const auto walk = [&](auto &writer, auto &&parse, const std::string &refusal, auto &&commit) {
        TraverseConveyor conveyor([&](const CheminementNiv &traverse) { writer.add(traverse); });
        parse([&](CheminementNiv &traverse) { conveyor.add(traverse); });
        TraverseConveyor::Done done = conveyor.finish();
        // Read after finish(), when the parse has handed over its last traverse. With none, commit
        // is skipped and what the writer said is dropped: the refusal stands alone.
        if (conveyor.traverses() == 0) {
            step.result.refusal = refusal;
            return;
        }
        sayCaptured(done.said);
        try {
            // Rethrown inside the try so that an error met while adding a traverse ends up in
            // writeError like one from commit, and skips the commit.
            if (done.error)
                std::rethrow_exception(done.error);
            commit();
        } catch (...) {
            step.writeError = std::current_exception();
        }
    };

    if (destination == "carnet") {
        const std::string path = file.dir_path + file.name + ".carnet";
        // Declared before the conveyor that walk creates, so it outlives the thread that calls
        // add() on it.
        FieldBookWriter writer(path);
        const auto parse = [&](const TraverseHandOver &handOver) {
            if (format == "GSI")
                dynamic_cast<GSI &>(file).parseHandingOver(handOver);
            else
                dynamic_cast<DAT &>(file).parseHandingOver(handOver);
        };
        walk(writer, parse, noReadingRefusal(file), [&] {
            writer.commit();
            // Set after the commit, so a commit that throws leaves no path claimed as written.
            step.result.writtenPath = path;
        });
    } else {
        auto &carnet = dynamic_cast<Carnet &>(file);
        const std::string path = file.dir_path + file.name + ".obs";
        const ordered_json &niv = file.config->niv();
        // Either source is enough: forceRemoval can turn the removal on, but passing false does
        // not override the setting.
        TraverseObsWriter writer(path, niv, forceRemoval || nivBool(niv, "suppr_crapauds"));
        const auto parse = [&](const TraverseHandOver &handOver) { carnet.parseHandingOver(handOver); };
        walk(writer, parse, noTraverseRefusal(file), [&] {
            step.result.samePointNames = writer.finish();
            step.result.writtenPath = path;
        });
    }
    return step;
}

// Frees the traverses but keeps the File object. Call it after the last writeDestination on this
// file: from then on emptySourceRefusal sees it as empty until it is parsed again.
void releaseParsedContent(File &file) {
    if (auto *gsi = dynamic_cast<GSI *>(&file))
        gsi->contenu_niv.reset();
    else if (auto *dat = dynamic_cast<DAT *>(&file))
        dat->contenu_niv.reset();
    else if (auto *carnet = dynamic_cast<Carnet *>(&file))
        carnet->contenu_niv.reset();
}

std::string parseErrorReport(const File &file, const std::string &message) {
    std::string text = "Erreurs rencontrées au parsing du fichier\n\n";
    for (const auto &[label, messages] : file.errors) {
        // No line feed follows the label, so the first message continues its line unless the label
        // ends with one.
        text += "\n" + label;
        for (const auto &m : messages)
            text += m + "\n";
    }
    text += "\n";
    text += message;
    return text;
}

// No names gives an empty text, which a caller can take as nothing to say. The count is that of
// the entries, so a name listed twice counts twice.
std::string samePointWarning(const std::vector<std::string> &names) {
    if (names.empty())
        return {};
    std::string text = fmt::format("Il y a {} dénivelées avec le même point de départ et d'arrivée : \n", names.size());
    for (const auto &n : names)
        text += n + "\n";
    return text;
}
