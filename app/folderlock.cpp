#include "app/folderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

ProgramFolderLock::ProgramFolderLock(const QString &appPath)
    : m_path(QDir(appPath).filePath(QString::fromUtf16(kFileName)))
{
}

ProgramFolderLock::~ProgramFolderLock() { unlock(); }

ProgramFolderLock::Outcome ProgramFolderLock::tryLock(QString *error)
{
    if (m_fd >= 0)
        return Outcome::Locked;
    const QByteArray native = QFile::encodeName(m_path);
    // Not through a link (someone else's file would be locked and written),
    // and never a FIFO or a device that would block the open.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (error)
            *error = u"Cannot open %1: %2"_qs.arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = u"%1 is not a plain file; remove it so that the collection can be written"_qs.arg(m_path);
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK) {
            if (error) {
                const qint64 pid = holder();
                *error = pid > 0 ? u"another program (process %1) is writing the collection in %2"_qs.arg(pid).arg(
                                       QDir::toNativeSeparators(QFileInfo(m_path).path()))
                                 : u"another program is writing the collection in %1"_qs.arg(
                                       QDir::toNativeSeparators(QFileInfo(m_path).path()));
            }
            return Outcome::HeldElsewhere;
        }
        if (error)
            *error = u"Cannot lock %1: %2"_qs.arg(m_path, QString::fromLocal8Bit(std::strerror(code)));
        return Outcome::Failed;
    }
    m_fd = fd;
    // Who holds it, for the messages of whoever waits; a failure here costs
    // only that.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    return Outcome::Locked;
}

void ProgramFolderLock::unlock()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a waiter lock a file that a
    // third program then replaces.
    ::close(m_fd);
    m_fd = -1;
}

QStringList ProgramFolderLock::RemoveLeftovers(const QString &appPath)
{
    // The six characters are QSaveFile's and QTemporaryFile's; six small
    // letters are left alone, being more likely a word of the user's
    // ("CinevueDB.xml.backup") than a random name.
    static const QRegularExpression leftover(
        uR"(^(?:(?:CinevueDB\.xml|CVB_SmartSync\.bin|Cinevue\.cfg|Cinevue_[^/]*\.zip)\.|\.cinevue-probe-)(?![a-z]{6}$)[A-Za-z0-9]{6}$)"_qs);
    QStringList removed;
    const QDir folder(appPath);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!leftover.match(name).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (QFile::remove(path))
            removed << name;
    }
    return removed;
}

qint64 ProgramFolderLock::holder() const
{
    QFile file(m_path);
    if (!QFileInfo(m_path).isFile() || !file.open(QIODevice::ReadOnly))
        return 0;
    return file.read(32).trimmed().toLongLong();
}
