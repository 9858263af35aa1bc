#pragma once
// One HTTP(S) GET of the update check. The call blocks the calling thread
// (the check's, which needs no event loop) while the transfer runs on a
// network thread of its own.

#include "update/updateinfo.h"

#include <QString>

#include <atomic>
#include <limits>

enum class DownloadMode {
    Mem,  // fetch the answer into memory and parse it into the tUpdate
    File, // store the body in the named file
    Bytes, // fetch a small file (bounded like the answer) into DownloadResult::body, as it is
};

struct DownloadResult {
    bool ok = false;  // fetched (and, for Mem, every field parsed)
    QString error;    // why not
    qint64 bytes = 0; // body bytes received
    bool overAnnounced = false; // stopped: the server sent more than the announced size
    QByteArray body;  // Bytes mode: the file
};

// What bounds one transfer.
struct DownloadLimits {
    // File mode: the package's announced size; the body must be exactly that
    // long (a server that sends more is stopped at once), and the disk must
    // have room for it. 0: no announced size (then kMaxPackageBytes).
    qint64 expectedBytes = 0;
    // A transfer that receives nothing for this long fails.
    int stallTimeoutMs = 30000;
    // The whole transfer, connection included, ends after this long, however
    // slowly the server goes on sending. 0: the default of the mode (a minute
    // for an answer and a small file, ten for a package).
    int deadlineMs = 0;
};

// An answer is a few hundred bytes; a package's size is a 32-bit number.
inline constexpr qint64 kMaxAnswerBytes = 64 * 1024;
inline constexpr qint64 kMaxPackageBytes = std::numeric_limits<qint32>::max();
inline constexpr int kAnswerDeadlineMs = 60 * 1000;
inline constexpr int kPackageDeadlineMs = 10 * 60 * 1000;

// Fetches `address` (http or https only). File mode streams the body to
// `localName`, complete or not at all: a failed or cut-off transfer leaves no
// file, and an earlier file of that name stays until a transfer has
// succeeded; nothing of it is held in memory beyond a small buffer. `cancel`
// (polled while waiting) aborts it.
DownloadResult DownloadUpdateFile(const QString &address, const QString &localName, DownloadMode mode,
                                  tUpdate &update, const std::atomic_bool *cancel = nullptr,
                                  const DownloadLimits &limits = {});
