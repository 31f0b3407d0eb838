// The settings file on disk: whether its text is one the bench writes, reading it into keys and values,
// keeping a bad one aside, and saving keys and values in its place whole (lock, new file, rename). Keys
// and values go through QSettings both ways; only files that pass the checks here reach it. Internal to
// bench/ui.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <sys/types.h>

// The largest settings file read: the bench writes a few kilobytes.
constexpr qint64 kSettingsFileLimit = 256 * 1024;

// Why `text` is not the text of a settings file the bench writes, or an empty string when it is: printable
// ASCII lines of sections, comments and key=value pairs, ending in a line end, whose values are plain or
// quoted text, byte arrays or geometry (never lists or serialised objects).
QString settingsTextFault(const QByteArray &text);

// Which file a name held when it was last read or written, to tell whether another program replaced it.
struct SettingsFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified = 0;  // ns
    bool operator==(const SettingsFileIdentity &other) const;
};

// The settings a run holds, and what it changed since its last save (an invalid value: removed).
struct KeptSettings {
    QVariantMap values;
    QMap<QString, QVariant> changes;
    SettingsFileIdentity seen;
};

enum class SettingsRead { Read, Missing, FolderUnreadable, NotRegular, Unreadable, Corrupt };

struct SettingsLoad {
    SettingsRead outcome = SettingsRead::Missing;
    QVariantMap values;
    QString detail;  // why it was not read: the system's reason, the kind of file, or what is corrupt
    SettingsFileIdentity identity;
};

// Reads the settings file at `path` (a symbolic link is followed to a regular file only; nothing else is
// opened). Blocks on nothing: a FIFO or a device is refused before it is opened.
SettingsLoad loadSettingsFile(const QString &path);

// Moves the file that holds a bad settings file (the link's target, where `path` is a link) to the same
// name with ".bad" added, replacing an older one; its new name, or an empty string and `why`.
QString keepSettingsFileAside(const QString &path, QString *why);

enum class SettingsSave { Saved, Locked, Refused, Failed };

struct SettingsSaveResult {
    SettingsSave outcome = SettingsSave::Failed;
    QString detail;  // why it was not saved, or a note on what the save met (a bad file kept aside)
};

// Saves `kept` to `path` under the lock `path`.lock: when the file changed since `kept.seen`, its keys are
// read first and `kept.changes` applied over them. A lock another run holds is waited for 0.2 s, or one
// second `atQuit`; a lock file no program wrote whole (empty or garbage) is not waited for, and taken over
// `atQuit`. `path` may be a symbolic link to a regular file or to nothing yet, whose target is replaced; any
// other kind of file is refused and left untouched.
SettingsSaveResult saveSettingsFile(const QString &path, KeptSettings &kept, bool atQuit);

// "a FIFO", "a folder", ... for a file's mode.
QString kindOfFile(mode_t mode);
