#pragma once
// One writer per program folder. Whatever writes a program folder's
// collection (the window, cinevue-sync) holds an advisory lock on the file
// Cinevue.lock in it for as long as it may write. The kernel releases the
// lock when the holder ends, however it ends, so a killed writer never
// leaves the folder locked. The file holds the holder's process number, for
// the messages of whoever waits.
//
// The lock belongs to one open file: two objects of one process lock each
// other out just as two processes do.

#include "base/result.h"

#include <QString>
#include <QStringList>

class ProgramFolderLock
{
public:
    explicit ProgramFolderLock(const QString &appPath);
    ~ProgramFolderLock();
    ProgramFolderLock(const ProgramFolderLock &) = delete;
    ProgramFolderLock &operator=(const ProgramFolderLock &) = delete;

    enum class Outcome { Locked, HeldElsewhere, Failed };
    // Takes the lock if nobody holds it; never waits. `error` says why not
    // (who holds it, or why the file cannot be used).
    Outcome tryLock(QString *error = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    void unlock();

    QString filePath() const { return m_path; }
    // The process number the holder wrote into the file (0 when unknown).
    qint64 holder() const;

    static constexpr const char16_t *kFileName = u"Cinevue.lock";

    // Removes the temporary copies that a writer killed between writing and
    // renaming leaves in the program folder (file systems without unnamed
    // temporary files keep them as "CinevueDB.xml.AbC123" and the like): of
    // the database, the snapshot, the configuration and a half-downloaded
    // update package. Only plain files of those names go. For the holder of
    // the lock: nobody else can be writing them. Returns the names removed.
    static QStringList RemoveLeftovers(const QString &appPath);

private:
    QString m_path;
    int m_fd = -1;
};
