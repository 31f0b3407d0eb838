// libFuzzer entry for the settings file's checks: every input (up to 16 kB) is taken as a settings file
// and as a value. As a file, it is read exactly when the checks accept its text, and what is read holds
// plain text, byte arrays and geometry only (never a list or a serialised object, whose sizes the file
// would give). As a value, a save writes it into a file the checks accept and that reads back the same.
#include "ui/settings_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int largestInput = 16 * 1024;

QTemporaryDir *gFolder = nullptr;
QString gFile;

void check(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "settings_fuzzer: %s\n", what);
    std::abort();
}

bool isWrittenType(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QRect:
    case QMetaType::QSize:
    case QMetaType::QPoint:
        return true;
    default:
        return false;
    }
}

QByteArray contentsOf(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int count = 1;
    static char name[] = "settings_fuzzer";
    static char *arguments[] = {name, nullptr};
    new QCoreApplication(count, arguments);
    // In memory where there is a tmpfs: every save flushes its file and folder to disk.
    gFolder = new QTemporaryDir(QFile::exists("/dev/shm") ? "/dev/shm/settings_fuzzer-XXXXXX" : QString());
    if (!gFolder->isValid())
        gFolder = new QTemporaryDir;
    check(gFolder->isValid(), "no temporary folder");
    gFile = gFolder->filePath("bench.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > std::size_t(largestInput))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    QFile file(gFile);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(), "no input file");
    file.close();
    const SettingsLoad read = loadSettingsFile(gFile);
    check(settingsTextFault(bytes).isEmpty() == (read.outcome == SettingsRead::Read),
          "the checks and the reading disagree");
    for (const QVariant &value : read.values)
        check(isWrittenType(value), "a value of a type the bench never writes was read");

    // The bench writes text without NUL characters (C strings, numbers) and byte arrays of any bytes.
    KeptSettings kept;
    kept.values.insert("devices/input", QString::fromUtf8(bytes).remove(QChar(0)));
    kept.values.insert("panel.uir/windowGeometry", bytes);
    for (auto value = kept.values.cbegin(); value != kept.values.cend(); ++value)
        kept.changes.insert(value.key(), value.value());
    QFile::remove(gFile);
    check(saveSettingsFile(gFile, kept, false).outcome == SettingsSave::Saved, "a save failed");
    check(settingsTextFault(contentsOf(gFile)).isEmpty(), "a file the bench saved fails the checks");
    const SettingsLoad back = loadSettingsFile(gFile);
    check(back.outcome == SettingsRead::Read && back.values == kept.values, "saved values read back otherwise");
    return 0;
}
