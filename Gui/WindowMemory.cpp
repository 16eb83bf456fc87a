/*
 * Reads and writes the window's remembered state in a QSettings store, with no copy held in
 * memory. Each getter asks the store, and each change is followed by sync(), so it reaches the
 * disk at once rather than at exit.
 */
#include "Gui/WindowMemory.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kGeometry = "fenetre/geometrie";
const QString kLastFolder = "fichiers/dernier_dossier";
const QString kRecent = "fichiers/recents";
} // namespace

WindowMemory::WindowMemory()
    : WindowMemory(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Orvane", "fenetre")) {}

WindowMemory::WindowMemory(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}

// Defaulted here, where QSettings is complete, as unique_ptr needs in order to delete it.
WindowMemory::~WindowMemory() = default;

QByteArray WindowMemory::geometry() const { return store_->value(kGeometry).toByteArray(); }

void WindowMemory::setGeometry(const QByteArray &geometry) {
    store_->setValue(kGeometry, geometry);
    store_->sync();
}

QString WindowMemory::lastFolder() const { return store_->value(kLastFolder).toString(); }

QStringList WindowMemory::recentFiles() const { return store_->value(kRecent).toStringList(); }

void WindowMemory::opened(const QString &path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = recentFiles();
    // Reopening a file moves it instead of listing it twice: A, B, C with B opened becomes B, A,
    // C.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kRecentKept)
        recent.removeLast();
    store_->setValue(kRecent, recent);
    store_->setValue(kLastFolder, QFileInfo(absolute).absolutePath());
    store_->sync();
}

// The comparison is on the exact text, so `path` must be in the absolute form that opened()
// stored.
void WindowMemory::forget(const QString &path) {
    QStringList recent = recentFiles();
    if (recent.removeAll(path) > 0) {
        store_->setValue(kRecent, recent);
        store_->sync();
    }
}
