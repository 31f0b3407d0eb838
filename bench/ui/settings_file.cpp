// The settings file on disk (see settings_file.h). The text is checked line by line before QSettings
// parses it, because QSettings turns some values into objects whose sizes the file gives (a list said to
// hold 2^31 entries aborts the program) and never tells a file cut short or full of binary from a good
// one. Saves write a new file beside the target under the bench's own lock and rename it over the target.
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

unsigned hexValue(char c) { return unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); }

// A section name or key as QSettings writes one: parts joined by backslashes (its '/'), none empty, of
// letters, digits, '_', '-', '.' and %XX or %UXXXX escapes for any other character but '/'. (An empty
// part or an escaped '/' makes a key that QSettings lists but cannot find again.)
bool isWrittenKey(const char *begin, const char *end)
{
    bool partEmpty = true;
    for (const char *p = begin; p < end;) {
        const char c = *p;
        if (c == '\\') {
            if (partEmpty)
                return false;
            partEmpty = true;
            ++p;
            continue;
        }
        partEmpty = false;
        if (c == '%') {
            const bool wide = p + 1 < end && p[1] == 'U';
            const char *digits = p + (wide ? 2 : 1);
            const char *digitsEnd = digits + (wide ? 4 : 2);
            if (digitsEnd > end || !std::all_of(digits, digitsEnd, isHexDigit))
                return false;
            unsigned code = 0;
            for (const char *digit = digits; digit < digitsEnd; ++digit)
                code = code * 16 + hexValue(*digit);
            if (code == '/')
                return false;
            p = digitsEnd;
            continue;
        }
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.'))
            return false;
        ++p;
    }
    return !partEmpty;
}

// QSettings reads a value that starts with '@' as a typed one; the bench writes these types only.
QString typeFault(const char *body, const char *end)
{
    if (body == end)
        return {};
    if (*body == '\\' && body + 1 < end && (body[1] == 'x' || (body[1] >= '0' && body[1] <= '7'))) {
        // A numeric escape at the start, decoded as QSettings does (16 bits of any number of digits).
        const bool hex = body[1] == 'x';
        unsigned int code = 0;
        for (const char *p = body + (hex ? 2 : 1); p < end && (hex ? isHexDigit(*p) : (*p >= '0' && *p <= '7')); ++p)
            code = code * (hex ? 16 : 8) + hexValue(*p);
        return (code & 0xffff) == '@' ? QStringLiteral("an escaped '@' starting a value") : QString();
    }
    if (*body != '@')
        return {};
    const QByteArray start(body, int(end - body));
    for (const char *written : {"@@", "@ByteArray(", "@Rect(", "@Size(", "@Point("}) {
        if (start.startsWith(written))
            return {};
    }
    const int open = start.indexOf('(');
    return QStringLiteral("a value of a type the bench never writes (%1)")
        .arg(QString::fromLatin1(start.left(open < 0 ? std::min(int(start.size()), 16) : open)));
}

// The value after '=': plain text, or text quoted as a whole; one value, never a list.
QString valueFault(const char *begin, const char *end)
{
    const char *p = begin;
    while (p < end && isBlank(*p))
        ++p;
    const bool quoted = p < end && *p == '"';
    if (quoted)
        ++p;
    const char *body = p;
    const char *bodyEnd = quoted ? nullptr : end;
    while (p < end) {
        const char c = *p;
        if (c == '\\') {
            if (p + 1 == end)
                return QStringLiteral("a backslash ending the line");
            const char escaped = p[1];
            if (!std::strchr("abfnrtv\"\\01234567x", escaped))
                return QStringLiteral("the escape \\%1, which the bench never writes").arg(QChar(escaped));
            if (escaped == 'x' && (p + 2 == end || !isHexDigit(p[2])))
                return QStringLiteral("\\x without a hexadecimal digit");
            p += 2;
            continue;
        }
        if (c == '"') {
            if (!quoted)
                return QStringLiteral("a quote inside a value");
            bodyEnd = p++;
            break;
        }
        if (!quoted && c == ',')
            return QStringLiteral("a list of values");
        if (!quoted && c == ';')
            return QStringLiteral("a comment after a value");
        ++p;
    }
    if (!bodyEnd)
        return QStringLiteral("a quoted value that does not end");
    if (!std::all_of(p, end, isBlank))
        return QStringLiteral("text after a quoted value");
    return typeFault(body, bodyEnd);
}

QString lineFault(const char *begin, const char *end)
{
    for (const char *p = begin; p < end; ++p) {
        const auto byte = uchar(*p);
        if ((byte < 0x20 && byte != '\t') || byte > 0x7e)
            return QStringLiteral("byte 0x%1, which is not text").arg(uint(byte), 2, 16, QChar('0'));
    }
    while (begin < end && isBlank(*begin))
        ++begin;
    if (begin == end || *begin == ';')
        return {};
    if (*begin == '[') {
        const char *close = std::find(begin, end, ']');
        if (close == end)
            return QStringLiteral("a section header that does not end");
        if (!isWrittenKey(begin + 1, close))
            return QStringLiteral("a section name the bench never writes");
        if (!std::all_of(close + 1, end, isBlank))
            return QStringLiteral("text after a section header");
        return {};
    }
    const char *equals = std::find(begin, end, '=');
    if (equals == end)
        return QStringLiteral("neither a section, a comment nor key=value");
    const char *keyEnd = equals;
    while (keyEnd > begin && isBlank(keyEnd[-1]))
        --keyEnd;
    if (!isWrittenKey(begin, keyEnd))
        return QStringLiteral("a key the bench never writes");
    return valueFault(equals + 1, end);
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

SettingsFileIdentity identityOf(const struct stat &status)
{
    SettingsFileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    return identity;
}

// Where a chain of symbolic links from a name ends, and what is there.
struct Resolved {
    std::string name;
    struct stat status {};
    int error = 0;         // errno of the last lstat; ENOENT: nothing there (yet)
    bool viaLink = false;  // the name given was a link
};

Resolved resolve(const QString &path)
{
    Resolved found;
    found.name = QFile::encodeName(path).toStdString();
    for (int hop = 0; hop < 16; ++hop) {
        if (lstat(found.name.c_str(), &found.status) != 0) {
            found.error = errno;
            return found;
        }
        if (!S_ISLNK(found.status.st_mode))
            return found;
        found.viaLink = true;
        char target[PATH_MAX];
        const ssize_t length = readlink(found.name.c_str(), target, sizeof target);
        if (length < 0 || length == ssize_t(sizeof target)) {
            found.error = length < 0 ? errno : ENAMETOOLONG;
            return found;
        }
        std::string next(target, size_t(length));
        if (next.empty() || next[0] != '/') {
            const size_t slash = found.name.rfind('/');
            next = (slash == std::string::npos ? std::string() : found.name.substr(0, slash + 1)) + next;
        }
        found.name = next;
    }
    found.error = ELOOP;
    return found;
}

QString folderOf(const std::string &name)
{
    const size_t slash = name.rfind('/');
    return QFile::decodeName(slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash).c_str());
}

// The keys and values of a checked text, parsed by QSettings from a private copy, so that it parses
// exactly the bytes checked and never a cached read of an earlier file of the same name, size and time
// (without a temporary folder, from the file itself).
bool parseSettingsText(const QByteArray &text, const QString &path, QVariantMap *values, QString *why)
{
    QTemporaryFile copy;
    const bool copied = copy.open() && copy.write(text) == text.size() && copy.flush();
    const QSettings settings(copied ? copy.fileName() : path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *why = QStringLiteral("QSettings cannot parse it");
        return false;
    }
    for (const QString &key : settings.allKeys())
        values->insert(key, settings.value(key));
    return true;
}

SettingsLoad refused(SettingsRead outcome, const QString &detail)
{
    SettingsLoad load;
    load.outcome = outcome;
    load.detail = detail;
    return load;
}

// The file behind an open descriptor, whole or (when it holds more) just beyond the limit; false on a
// read error.
bool readAll(int fd, QByteArray *text, int *error)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = errno;
            return false;
        }
        if (got == 0)
            return true;
        text->append(chunk, int(got));
        if (text->size() > kSettingsFileLimit)
            return true;
    }
}

QString tooLarge(qint64 size)
{
    return QStringLiteral("%1 bytes, more than the %2 a settings file may hold").arg(size).arg(kSettingsFileLimit);
}

// Takes the lock; see saveSettingsFile. A lock another run holds is waited for a moment, one second at
// quit; `why` says who holds it when it is not taken.
bool takeLock(QLockFile &lock, const QString &lockName, bool atQuit, bool *lockedByOther, QString *why)
{
    if (lock.tryLock(0))
        return true;
    *lockedByOther = lock.error() == QLockFile::LockFailedError;
    if (!*lockedByOther) {
        *why = QStringLiteral("cannot create the lock file ") + lockName;
        return false;
    }
    qint64 pid = 0;
    QString host, program;
    bool written = lock.getLockInfo(&pid, &host, &program);
    if (!atQuit && written && lock.tryLock(200))
        return true;  // another run saving: a save takes milliseconds
    if (atQuit) {
        if (!written) {
            // A lock file is written whole within microseconds of its creation: still empty or garbage a
            // moment later, it is no lock.
            QThread::msleep(100);
            written = lock.getLockInfo(&pid, &host, &program);
            if (!written && lock.removeStaleLockFile() && lock.tryLock(0))
                return true;
        } else if (lock.tryLock(1000)) {
            return true;  // a save takes milliseconds
        }
        written = lock.getLockInfo(&pid, &host, &program);
    }
    *why = written ? QStringLiteral("the lock file %1 is held by %2 (process %3)").arg(lockName, program).arg(pid)
                   : QStringLiteral("the lock file %1 is empty or not a lock file").arg(lockName);
    return false;
}

// QSettings writes the keys into a new file beside the target, which is renamed over it.
bool writeOver(const Resolved &target, const QVariantMap &values, QString *why)
{
    std::string temporary = target.name + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *why = systemReason(errno);
        return false;
    }
    close(fd);
    bool written = false;
    {
        QSettings out(QFile::decodeName(temporary.c_str()), QSettings::IniFormat);
        for (auto kept = values.cbegin(); kept != values.cend(); ++kept)
            out.setValue(kept.key(), kept.value());
        out.sync();
        written = out.status() == QSettings::NoError;
    }
    mode_t mode = target.status.st_mode & 07777;
    if (target.error == ENOENT) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const int reopened = written ? open(temporary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    written = reopened >= 0 && fsync(reopened) == 0 && fchmod(reopened, mode) == 0;
    const int writeError = errno;
    if (reopened >= 0)
        close(reopened);
    if (!written || rename(temporary.c_str(), target.name.c_str()) != 0) {
        *why = written ? systemReason(errno) : systemReason(writeError);
        unlink(temporary.c_str());
        return false;
    }
    const int folder = open(QFile::encodeName(folderOf(target.name)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

}  // namespace

bool SettingsFileIdentity::operator==(const SettingsFileIdentity &other) const
{
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified;
}

QString kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString settingsTextFault(const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    if (text.size() > kSettingsFileLimit)
        return tooLarge(text.size());
    if (!text.endsWith('\n'))
        return QStringLiteral("cut short: its last line has no end");
    int lineNumber = 0;
    for (int start = 0; start < text.size();) {
        const int stop = text.indexOf('\n', start);
        const char *begin = text.constData() + start;
        const char *end = text.constData() + stop;
        if (end > begin && end[-1] == '\r')
            --end;
        start = stop + 1;
        ++lineNumber;
        const QString fault = lineFault(begin, end);
        if (!fault.isEmpty())
            return QStringLiteral("line %1: %2").arg(lineNumber).arg(fault);
    }
    return {};
}

SettingsLoad loadSettingsFile(const QString &path)
{
    const Resolved found = resolve(path);
    if (found.error == ENOENT)
        return refused(SettingsRead::Missing, {});  // a link to nothing yet too: the first save makes it
    if (found.error != 0)
        return refused(found.viaLink ? SettingsRead::Unreadable : SettingsRead::FolderUnreadable,
                       systemReason(found.error));
    if (!S_ISREG(found.status.st_mode))
        return refused(SettingsRead::NotRegular,
                       (found.viaLink ? QStringLiteral("a symbolic link to ") : QString()) + kindOfFile(found.status.st_mode));
    // Opened without waiting (a FIFO swapped in meanwhile cannot block), and checked again once open.
    const int fd = open(found.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(SettingsRead::Unreadable, systemReason(errno));
    struct stat status {};
    QByteArray text;
    int error = 0;
    const bool statted = fstat(fd, &status) == 0;
    const bool regular = statted && S_ISREG(status.st_mode);
    const bool read = regular && status.st_size <= kSettingsFileLimit && readAll(fd, &text, &error);
    if (!statted)
        error = errno;
    close(fd);
    if (statted && !regular)
        return refused(SettingsRead::NotRegular, kindOfFile(status.st_mode));
    if (statted && status.st_size > kSettingsFileLimit)
        return refused(SettingsRead::Corrupt, tooLarge(status.st_size));
    if (!read)
        return refused(SettingsRead::Unreadable, systemReason(error));
    SettingsLoad load;
    load.detail = settingsTextFault(text);  // a file that grew past the limit while read too
    if (!load.detail.isEmpty()) {
        load.outcome = SettingsRead::Corrupt;
        return load;
    }
    if (!parseSettingsText(text, path, &load.values, &load.detail)) {
        load.outcome = SettingsRead::Corrupt;
        return load;
    }
    load.outcome = SettingsRead::Read;
    load.identity = identityOf(status);
    return load;
}

QString keepSettingsFileAside(const QString &path, QString *why)
{
    const Resolved found = resolve(path);
    const std::string aside = found.name + ".bad";
    if (rename(found.name.c_str(), aside.c_str()) != 0) {
        *why = systemReason(errno);
        return {};
    }
    return QFile::decodeName(aside.c_str());
}

SettingsSaveResult saveSettingsFile(const QString &path, KeptSettings &kept, bool atQuit)
{
    SettingsSaveResult result;
    Resolved target = resolve(path);
    if (target.error == 0 && !S_ISREG(target.status.st_mode)) {
        result.outcome = SettingsSave::Refused;
        result.detail = path + QStringLiteral(" is ") + (target.viaLink ? QStringLiteral("a symbolic link to ") : QString()) +
                        kindOfFile(target.status.st_mode) + QStringLiteral(", not ") +
                        (target.viaLink ? QStringLiteral("to ") : QString()) + QStringLiteral("a regular file");
        return result;
    }
    if (target.error != 0 && target.error != ENOENT) {
        result.detail = systemReason(target.error);
        return result;
    }
    if (!QDir().mkpath(folderOf(target.name)) || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        result.detail = QStringLiteral("cannot make its folder");
        return result;
    }
    const QString lockName = path + QStringLiteral(".lock");
    QLockFile lock(lockName);
    lock.setStaleLockTime(30000);
    bool lockedByOther = false;
    if (!takeLock(lock, lockName, atQuit, &lockedByOther, &result.detail)) {
        result.outcome = lockedByOther ? SettingsSave::Locked : SettingsSave::Failed;
        return result;
    }

    // Another program may have saved since: its keys, with this run's changes over them.
    QVariantMap values = kept.values;
    struct stat now {};
    if (target.error == 0 && stat(target.name.c_str(), &now) == 0 && !(identityOf(now) == kept.seen)) {
        const SettingsLoad disk = loadSettingsFile(path);
        if (disk.outcome == SettingsRead::Read) {
            values = disk.values;
            for (auto change = kept.changes.cbegin(); change != kept.changes.cend(); ++change) {
                if (change.value().isValid())
                    values.insert(change.key(), change.value());
                else
                    values.remove(change.key());
            }
        } else if (disk.outcome == SettingsRead::Corrupt || disk.outcome == SettingsRead::Unreadable) {
            QString why;
            const QString aside = keepSettingsFileAside(path, &why);
            if (aside.isEmpty()) {
                result.outcome = SettingsSave::Refused;
                result.detail = path + QStringLiteral(" is corrupt (") + disk.detail +
                                QStringLiteral(") and cannot be kept aside (") + why + QStringLiteral(")");
                return result;
            }
            result.detail = path + QStringLiteral(" was corrupt (") + disk.detail + QStringLiteral("); kept aside as ") + aside;
            target = resolve(path);
        }
    }
    QString why;
    if (!writeOver(target, values, &why)) {
        result.outcome = SettingsSave::Failed;
        result.detail = why;
        return result;
    }
    kept.values = values;
    kept.changes.clear();
    if (stat(target.name.c_str(), &now) == 0)
        kept.seen = identityOf(now);
    result.outcome = SettingsSave::Saved;
    return result;
}
