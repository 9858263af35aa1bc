/*
 * Wraps POSIX file system calls for the rest of the program. It turns stat times into packed DOS
 * date-times or 100 ns counts since 1601, reads size-limited regular files whole or through a kept
 * descriptor, copies files with their times, lists directories, and makes named symlink aliases.
 * Failures come back as sentinel times, message strings, errno codes or empty optionals.
 * RegularFile and DirectoryListing own a descriptor: they close it when destroyed, and a move
 * leaves the source at -1. A DirectoryListing keeps its directory open, so that later per-name
 * queries resolve inside that same directory.
 */
#include "filesystem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kUnixEpochAsFileTime = 116444736000000000LL; // 1970-01-01 in 100 ns since 1601

// Must run straight after the stat call, while errno still holds its code. A missing entry, or a
// path through a non-directory, gives kDosTimeAbsent; any other failure gives kDosTimeUnreadable.
qint32 dosTimeFromStat(int rc, const struct stat &st)
{
    if (rc != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? kDosTimeAbsent : kDosTimeUnreadable;
    return DosTimeFromUnixTime(st.st_mtim.tv_sec);
}

// Read-only means no write bit for user, group or others; hidden means the name starts with a dot.
// kFileAttributeNormal is used only when no other flag applies, e.g. a ".cfg" with mode 0444 gets
// ReadOnly|Hidden.
quint32 attributesOf(const QString &name, const struct stat &st)
{
    quint32 attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= kFileAttributeDirectory;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= kFileAttributeReadOnly;
    if (name.startsWith(u'.'))
        attributes |= kFileAttributeHidden;
    return attributes ? attributes : kFileAttributeNormal;
}
} // namespace

// The date goes in the high 16 bits (7-bit year since 1980, 4-bit month, 5-bit day), the time in
// the low 16 bits (5-bit hour, 6-bit minute, seconds halved). Day 31 passes for every month.
// Example: 1980-01-01 00:00:59 gives date 33 and time 29, so 33<<16|29 = 2162717; odd seconds
// round down.
qint32 PackDosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59)
        return kDosTimeUnreadable;
    const quint32 date = quint32(year - 1980) << 9 | quint32(month) << 5 | quint32(day);
    const quint32 time = quint32(hour) << 11 | quint32(minute) << 5 | quint32(second / 2);
    return qint32(date << 16 | time);
}

// Uses the local time zone, not UTC; a failing localtime_r, or a year outside 1980 to 2107, yields
// kDosTimeUnreadable.
qint32 DosTimeFromUnixTime(qint64 secondsSinceEpoch)
{
    const time_t t = time_t(secondsSinceEpoch);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return kDosTimeUnreadable;
    return PackDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec);
}

qint32 FileDosTime(const QString &path)
{
    struct stat st {};
    const int rc = ::stat(QFile::encodeName(path).constData(), &st);
    return dosTimeFromStat(rc, st);
}

// Integer division drops anything below 100 ns: seconds 1 with nanoseconds 250 gives the epoch
// constant + 10000000 + 2.
qint64 FileTimeFromUnix(qint64 seconds, qint64 nanoseconds)
{
    return kUnixEpochAsFileTime + seconds * 10000000LL + nanoseconds / 100;
}

// stat follows symlinks, so a link reports its target. CreationTime comes from st_ctim, the
// status-change time. Any stat failure gives nullopt.
std::optional<tFileAttributeData> FileAttributeData(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    tFileAttributeData data;
    data.Attributes = attributesOf(QFileInfo(path).fileName(), st);
    data.CreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data.LastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.LastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data.Size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    return data;
}

// Returns 0 for a path that cannot be stat'ed.
qint64 FileLastWriteTime(const QString &path)
{
    const auto data = FileAttributeData(path);
    return data ? data->LastWriteTime : 0;
}

// On success data holds the whole file; on failure data is empty, reason holds the short cause and
// error the full sentence with the path. The limit is checked against fstat and again while
// reading, because the file can grow between the two.
RegularFileRead ReadRegularFile(const QString &path, qint64 maxBytes)
{
    RegularFileRead r;
    const auto fail = [&](const QString &why) {
        r.data.clear();
        r.reason = why;
        r.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, why);
        return r;
    };
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(e)));
    }
    // fstat on the opened descriptor checks what was actually opened, not whatever the path names
    // by now.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file"));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    }
    // One byte more than the size: the read that finds the end then needs
    // no larger buffer.
    r.data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(st.st_size) + 1)));
    // Example: a 10-byte file with a limit of 100 gets an 11-byte buffer. The read returns 10, the
    // next read returns 0, and the buffer is cut back to 10.
    qint64 done = 0;
    for (;;) {
        if (done == r.data.size()) {
            // The file may have grown since fstat; read on within the limit.
            if (done >= maxBytes)
                break;
            r.data.resize(qsizetype(std::min<qint64>(maxBytes + 1, done + 65536)));
        }
        const ssize_t n = ::read(fd, r.data.data() + done, size_t(r.data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
        if (n == 0)
            break;
        done += n;
        // More than maxBytes read means the file grew past the limit; this fails rather than
        // returning a truncated file.
        if (done > maxBytes) {
            ::close(fd);
            return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
        }
    }
    ::close(fd);
    r.data.resize(qsizetype(done));
    return r;
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_error(std::move(other.m_error)),
      m_reason(std::move(other.m_reason))
{
}

// Closes this object's own descriptor before taking the other one, so none leaks.
RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_error = std::move(other.m_error);
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Checks and errors match ReadRegularFile, but the descriptor stays open for readAt. m_size is the
// size at open time. fail resets m_fd to -1 so that the destructor does not close it a second
// time.
RegularFile RegularFile::open(const QString &path, qint64 maxBytes)
{
    RegularFile f;
    const auto fail = [&](const QString &why) {
        if (f.m_fd >= 0)
            ::close(std::exchange(f.m_fd, -1));
        f.m_reason = why;
        f.m_error = QStringLiteral("Cannot read \"%1\": %2").arg(path, why);
        return std::move(f);
    };
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for ever.
    f.m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.m_fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(f.m_fd, &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file"));
    if (st.st_size > maxBytes)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    f.m_size = qint64(st.st_size);
    return f;
}

// pread leaves the file position alone, so calls need no shared position. It loops over short
// reads and retries EINTR. It returns the bytes read, fewer than size at end of file, or -1 on an
// error.
qint64 RegularFile::readAt(qint64 offset, char *into, qint64 size) const
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, into + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Returns an empty string on success, else the message. An existing target is removed first,
// because QFile::copy does not overwrite. The times applied afterwards are those of the stat taken
// before the copy.
QString CopyFileKeepingTime(const QString &source, const QString &target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(source).constData(), &st) != 0)
        return QStringLiteral("Cannot read \"%1\": %2").arg(source, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" is a folder").arg(source);
    // Copying a FIFO or a device would block or never end.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("Cannot copy \"%1\": it is not a regular file").arg(source);
    if (QFile::exists(target) && !QFile::remove(target))
        return QStringLiteral("Cannot replace \"%1\"").arg(target);
    QFile in(source);
    if (!in.copy(target)) {
        const QString reason = in.errorString();
        QFile::remove(target); // QFile::copy may leave a partial file on a full disk
        return QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(source, target, reason);
    }
    // utimensat takes the access time first and the modification time second; flag 0 follows a
    // symlink at target.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // A copy with the wrong time would be copied again on every run; report it.
        return QStringLiteral("Cannot set the time of \"%1\": %2").arg(target, reason);
    }
    return QString();
}

// ---------------------------------------------------------------- listing

DirectoryListing::DirectoryListing(DirectoryListing &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_entries(std::move(other.m_entries))
{
}

DirectoryListing &DirectoryListing::operator=(DirectoryListing &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_entries = std::move(other.m_entries);
    }
    return *this;
}

DirectoryListing::~DirectoryListing()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// An empty path fails with ENOENT without calling open.
DirectoryListing DirectoryListing::open(const QString &path)
{
    if (path.isEmpty()) {
        DirectoryListing failed;
        failed.m_error = ENOENT;
        return failed;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fromFd(fd);
}

// The name resolves against this listing's open directory, even if its path has since been
// renamed; a listing without a descriptor fails with EBADF.
DirectoryListing DirectoryListing::openSubdirectory(const QString &name) const
{
    if (m_fd < 0) {
        DirectoryListing failed;
        failed.m_error = EBADF;
        return failed;
    }
    const int fd = ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fromFd(fd);
}

// Takes ownership of fd. When the descriptor cannot be opened or duplicated, errno is stored in
// m_error and m_fd stays -1.
DirectoryListing DirectoryListing::fromFd(int fd)
{
    DirectoryListing listing;
    if (fd < 0) {
        listing.m_error = errno;
        return listing;
    }
    // fdopendir takes over the descriptor it reads from; keep our own for the
    // relative queries that come later.
    const int readFd = ::dup(fd);
    DIR *dir = readFd >= 0 ? ::fdopendir(readFd) : nullptr;
    if (!dir) {
        listing.m_error = errno;
        if (readFd >= 0)
            ::close(readFd);
        ::close(fd);
        return listing;
    }
    listing.m_fd = fd;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const struct dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        // Skips "." and "..".
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        tDirEntry entry;
        entry.Name = QFile::decodeName(n);
        // A name whose bytes do not survive decoding and re-encoding is kept only in
        // m_undecodable, as raw bytes plus whether it is a directory. errno is cleared again
        // because fstatat may have set it.
        if (QFile::encodeName(entry.Name) != QByteArrayView(n)) {
            struct stat st {};
            listing.m_undecodable.append({QByteArray(n), ::fstatat(fd, n, &st, 0) == 0 && S_ISDIR(st.st_mode)});
            errno = 0;
            continue;
        }
        if (e->d_type == DT_DIR) {
            entry.IsDirectory = true;
        } else if (e->d_type == DT_REG) {
            entry.IsRegularFile = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Only links and file systems without types cost a stat.
            entry.IsSymlink = e->d_type == DT_LNK;
            struct stat st {};
            if (::fstatat(fd, n, &st, 0) == 0) {
                entry.IsDirectory = S_ISDIR(st.st_mode);
                entry.IsRegularFile = S_ISREG(st.st_mode);
            } else if (e->d_type == DT_UNKNOWN && ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0)
                entry.IsSymlink = S_ISLNK(st.st_mode);
        }
        listing.m_entries.append(std::move(entry));
        errno = 0;
    }
    // 0 after a complete read, else the error readdir stopped on.
    listing.m_error = errno;
    ::closedir(dir);
    return listing;
}

// Makes the alias folder (mode 0700) and a symlink there to target. The name is the last path
// component's first 40 bytes, with control characters, non-ASCII and '/' turned into '_', then '-'
// and the first 16 hex digits of the SHA-1 of the whole target. Targets sharing a file name
// therefore get different links.
Result<QString> NameAlias(const QString &aliasFolder, const QByteArray &target)
{
    const QByteArray folder = QFile::encodeName(aliasFolder);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return ResultError(u"Cannot make %1: %2"_qs.arg(aliasFolder, QString::fromLocal8Bit(std::strerror(errno))));
    QByteArray last = target.mid(target.lastIndexOf('/') + 1);
    QString readable;
    for (const QChar c : QString::fromLatin1(last.left(40)))
        readable += c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'/' ? c : QChar(u'_');
    const QString name = readable + u'-'
                         + QString::fromLatin1(QCryptographicHash::hash(target, QCryptographicHash::Sha1).toHex().left(16));
    const QString link = aliasFolder + u'/' + name;
    const QByteArray native = QFile::encodeName(link);
    // Two passes: if symlink fails with EEXIST, the second pass reads the link someone else just
    // made and accepts it when it names the same target.
    for (int attempt = 0; attempt < 2; ++attempt) {
        char buffer[4096];
        // readlink does not add a terminator, so the length bounds the comparison.
        const ssize_t length = ::readlink(native.constData(), buffer, sizeof buffer);
        if (length >= 0 && QByteArrayView(buffer, length) == target)
            return link;
        // Another target under this name (or no link at all): made anew.
        if (length >= 0 || errno != ENOENT)
            ::unlink(native.constData());
        if (::symlink(target.constData(), native.constData()) == 0)
            return link;
        if (errno != EEXIST) // else another walk made it at this moment
            break;
    }
    return ResultError(u"Cannot make the link %1: %2"_qs.arg(link, QString::fromLocal8Bit(std::strerror(errno))));
}

// Stats the name relative to the listing's directory, following symlinks; with no descriptor it
// gives kDosTimeUnreadable.
qint32 DirectoryListing::dosTime(const QString &name) const
{
    if (m_fd < 0)
        return kDosTimeUnreadable;
    struct stat st {};
    const int rc = ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, 0);
    return dosTimeFromStat(rc, st);
}

// Device and inode of the opened directory, which identify it independently of its path; nullopt
// without a descriptor or when fstat fails.
std::optional<std::pair<quint64, quint64>> DirectoryListing::identity() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(quint64(st.st_dev), quint64(st.st_ino));
}
