/*
 * Turns the arguments of a PowerDVD-style command line into a tPlayRequest, resolves it into a
 * tPlaybackSource, and turns that source into mpv's argument list. ParsePlayRequest only sorts the
 * arguments into the three forms. ResolvePlaybackSource does every file-system and registry-store
 * lookup through fromPath, fromDrive and fromImage, and each of these returns either a source or a
 * one-line error. PlaybackProgress then reads mpv's IPC events for that source and latches the
 * watched state at most once.
 */
#include "play/playrequest.h"

#include "platform/paths.h"
#include "platform/virtualdrive.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool isLaunchProgram(const QString &argument)
{
    return argument.compare(u"/LaunchProgram"_qs, Qt::CaseInsensitive) == 0;
}

// "V:\" (also "V:" and "V:/"): the drive text before the colon.
std::optional<QString> driveOf(const QString &argument)
{
    // The capture is greedy and needs at least one character, so "V:\" gives "V" and "VV:" gives
    // "VV". A lone ":" or a text with anything after the colon and slash gives nothing.
    static const QRegularExpression pattern(u"^(.+):[\\\\/]?$"_qs);
    const QRegularExpressionMatch m = pattern.match(argument);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// "/LaunchProgram LP" anywhere in the rest; everything else is an option.
void takeOptions(tPlayRequest &request, const QStringList &rest)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        // A trailing "/LaunchProgram" with no word after it is kept as an option, and a second one
        // overwrites the first LP.
        if (isLaunchProgram(rest.at(i)) && i + 1 < rest.size()) {
            request.LaunchProgram = rest.at(++i);
            continue;
        }
        request.Options.append(rest.at(i));
    }
}

tDiscKind kindFromWord(const QString &kind)
{
    if (kind.compare(u"DVD"_qs, Qt::CaseInsensitive) == 0)
        return tDiscKind::DVD;
    if (kind.compare(u"BR"_qs, Qt::CaseInsensitive) == 0)
        return tDiscKind::Bluray;
    // Any other word, an empty KIND included, leaves the kind to be guessed from the image or the
    // device.
    return tDiscKind::Unknown;
}

QString driveName(QChar letter) { return QString(letter) + u':'; }

tPlaybackSourceResult fail(const QString &error) { return {std::nullopt, error}; }

tPlaybackSourceResult fromImage(const QString &image, tDiscKind kind)
{
    tPlaybackSource source;
    source.Loc = image;
    // Media is made absolute while Loc keeps the path exactly as given.
    source.Media = QFileInfo(image).absoluteFilePath();
    source.Name = QFileInfo(image).completeBaseName();
    // A KIND given by AUTOPLAY wins; otherwise the image itself is inspected.
    source.Kind = kind != tDiscKind::Unknown ? kind : InspectDiscImage(image).Kind;
    return {source, QString()};
}

tPlaybackSourceResult fromPath(const QString &loc)
{
    if (loc.isEmpty())
        return fail(u"No title to play"_qs);
    const QFileInfo info(loc);
    if (!info.exists())
        return fail(u"Cannot play \"%1\": it does not exist"_qs.arg(loc));
    if (info.isDir()) {
        tPlaybackSource source;
        source.Loc = loc;
        // Media is left to InspectDiscFolder through its pointer argument, and an Unknown kind
        // rejects the folder.
        source.Kind = InspectDiscFolder(loc, &source.Media);
        if (source.Kind == tDiscKind::Unknown)
            return fail(u"Cannot play \"%1\": the folder holds no VIDEO_TS or BDMV folder"_qs.arg(loc));
        // A VIDEO_TS or BDMV folder given itself is named after its parent.
        const QString name = info.fileName();
        const bool discFolder = name.compare(u"VIDEO_TS"_qs, Qt::CaseInsensitive) == 0
                                || name.compare(u"BDMV"_qs, Qt::CaseInsensitive) == 0;
        // Both "/m/Film/VIDEO_TS" and "/m/Film" give the name "Film".
        source.Name = LastPathComponent(discFolder ? info.absolutePath() : info.absoluteFilePath());
        return {source, QString()};
    }
    if (!info.isFile())
        return fail(u"Cannot play \"%1\": it is not a file"_qs.arg(loc));
    // Only the ".iso" suffix, in any letter case, is treated as a disc image. Any other file is
    // played as a media file with Kind left Unknown.
    if (info.suffix().compare(u"iso"_qs, Qt::CaseInsensitive) == 0)
        return fromImage(loc, tDiscKind::Unknown);
    tPlaybackSource source;
    source.Loc = loc;
    source.Media = info.absoluteFilePath();
    source.Name = info.completeBaseName();
    return {source, QString()};
}

tPlaybackSourceResult fromDrive(QChar letter, tDiscKind kind, const IRegistryStore &store,
                                const tOpticalDriveSources &sources)
{
    const QChar drive = NormalizedDriveLetter(letter);
    // A letter that NormalizedDriveLetter turns into a null QChar gets the "no drive" error, which
    // shows the letter as given.
    if (drive.isNull())
        return fail(u"There is no drive %1"_qs.arg(letter));
    // A virtual drive is played from its attached image file rather than from a device.
    if (VirtualDriveLettersOrDefault(store).contains(drive)) {
        if (!VirtualDriveReady(store, drive))
            return fail(u"No disc in drive %1"_qs.arg(driveName(drive)));
        return fromImage(AttachedImage(store, drive), kind);
    }
    const QString device = OpticalDriveDevice(store, drive, sources);
    if (device.isEmpty())
        return fail(u"There is no drive %1"_qs.arg(driveName(drive)));
    if (!DriveReady(store, drive, sources))
        return fail(u"No disc in drive %1"_qs.arg(driveName(drive)));
    tPlaybackSource source;
    source.Loc = device;
    source.Media = device;
    const tDiscImageInfo info = InspectDiscImage(device);
    // Without a volume label the name falls back to, for example, "Disc in E:".
    source.Name = info.VolumeLabel.isEmpty() ? u"Disc in "_qs + driveName(drive) : info.VolumeLabel;
    source.Kind = kind != tDiscKind::Unknown ? kind : info.Kind;
    if (source.Kind == tDiscKind::Unknown)
        source.Kind = tDiscKind::DVD; // a disc in a drive is played as a disc
    return {source, QString()};
}

} // namespace

tPlayRequestResult ParsePlayRequest(const QStringList &arguments)
{
    tPlayRequest request;
    // An empty argument list has no form at all, so it fails before any classification.
    if (arguments.isEmpty())
        return {std::nullopt, u"No command line: expected \"LOC\" /LaunchProgram LP, "
                              u"AUTOPLAY KIND D:\\ /LaunchProgram LP or /LaunchProgram LP"_qs};
    const QString &first = arguments.first();
    // AUTOPLAY is matched with its letter case, unlike "/LaunchProgram".
    if (first == u"AUTOPLAY") {
        request.RequestForm = tPlayRequest::Form::AutoPlay;
        qsizetype next = 1;
        if (next < arguments.size() && !driveOf(arguments.at(next)))
            request.Kind = arguments.at(next++);
        const auto drive = next < arguments.size() ? driveOf(arguments.at(next)) : std::nullopt;
        if (!drive)
            return {std::nullopt, u"AUTOPLAY needs a drive such as V:\\"_qs};
        request.Drive = *drive;
        // The options begin after the drive argument.
        takeOptions(request, arguments.mid(next + 1));
    } else if (isLaunchProgram(first)) {
        request.RequestForm = tPlayRequest::Form::Drive;
        // The whole list goes to takeOptions, which consumes the leading "/LaunchProgram" together
        // with its LP word.
        takeOptions(request, arguments);
    } else {
        request.RequestForm = tPlayRequest::Form::Path;
        // Any other first argument is taken as the location unchecked; fromPath checks it later.
        request.Loc = first;
        takeOptions(request, arguments.mid(1));
    }
    return {request, QString()};
}

tPlaybackSourceResult ResolvePlaybackSource(const tPlayRequest &request, const IRegistryStore &store,
                                            const tOpticalDriveSources &sources)
{
    switch (request.RequestForm) {
    case tPlayRequest::Form::Path:
        return fromPath(request.Loc);
    case tPlayRequest::Form::AutoPlay:
        // Only the first character of the drive text is used, so "V" and "Vol" both mean V. An
        // empty text passes a null letter.
        return fromDrive(request.Drive.isEmpty() ? QChar() : request.Drive.at(0), kindFromWord(request.Kind), store,
                         sources);
    case tPlayRequest::Form::Drive:
        // The Drive form goes on to the virtual-drive search below.
        break;
    }
    // The drive that holds the image mounted last, else the first ready one.
    const QString last = ReadRegistryValue(store, RegistryHive::CurrentUser, QString::fromUtf16(kVirtualCloneDriveKey),
                                           QString::fromUtf16(kLastMountedFileValue));
    const QList<QChar> letters = VirtualDriveLetters(store);
    // The first pass prefers a ready drive whose attached image equals LastMountedFile exactly.
    // The second pass takes the first ready drive in the order VirtualDriveLetters gives.
    for (const QChar letter : letters) {
        if (AttachedImage(store, letter) == last && VirtualDriveReady(store, letter))
            return fromImage(last, tDiscKind::Unknown);
    }
    for (const QChar letter : letters) {
        if (VirtualDriveReady(store, letter))
            return fromImage(AttachedImage(store, letter), tDiscKind::Unknown);
    }
    return fail(u"No disc in the virtual drive"_qs);
}

QString PlayerWindowTitle(const QString &name)
{
    // mpv expands "${...}" in its title; "$$" is a literal "$".
    QString escaped = name;
    // "Cash $5" becomes "Cash $$5", which mpv shows as "Cash $5".
    escaped.replace(u"$"_qs, u"$$"_qs);
    return escaped + kPlayerWindowSuffix;
}

QString ValidScreenGeometry(const QString &text)
{
    // Each number has one to five digits and each offset carries a sign, as in "1920x1080+0+0" or
    // "1280x720-1920+0". A width or height below 16 returns empty.
    static const QRegularExpression form(u"^(\\d{1,5})x(\\d{1,5})([+-]\\d{1,5})([+-]\\d{1,5})$"_qs);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || m.captured(1).toInt() < 16 || m.captured(2).toInt() < 16)
        return {};
    // The text is returned unchanged, not rebuilt from the captures.
    return text;
}

QStringList MpvArguments(const tPlaybackSource &source, const tMpvSettings &settings)
{
    QStringList args;
    args << u"--pause"_qs << u"--title="_qs + PlayerWindowTitle(source.Name);
    if (!settings.InputConf.isEmpty())
        args << u"--input-conf="_qs + settings.InputConf;
    if (!settings.IpcServer.isEmpty())
        args << u"--input-ipc-server="_qs + settings.IpcServer;
    if (!settings.WatchLaterDirectory.isEmpty())
        args << u"--watch-later-directory="_qs + settings.WatchLaterDirectory;
    args << u"--save-position-on-quit"_qs;
    // Without a window manager nobody acts on the full-screen request, and
    // mpv opens a window of the video's size in the middle of the screen; the
    // geometry makes it cover the screen then, and tells a window manager
    // which screen to make it full screen on.
    if (settings.Display)
        args << u"--fullscreen"_qs << u"--force-window=yes"_qs
             << u"--geometry="_qs
                    + (settings.ScreenGeometry.isEmpty() ? u"100%x100%+0+0"_qs : settings.ScreenGeometry);
    else
        args << u"--vo=null"_qs << u"--ao=null"_qs;
    QString target = source.Media;
    switch (source.Kind) {
    case tDiscKind::DVD:
        args << u"--dvd-device="_qs + source.Media;
        target = u"dvd://"_qs;
        break;
    case tDiscKind::Bluray:
        args << u"--bluray-device="_qs + source.Media;
        target = u"bd://"_qs;
        break;
    case tDiscKind::Unknown:
        break;
    }
    // No argument after "--" is read as an option, whatever its name.
    args << u"--"_qs << target;
    return args;
}

QString MpvInputConf()
{
    // The session writes this text to input.conf. Each line binds one key name to an mpv command,
    // and lines starting with "#" are comments.
    return uR"(# Cinevue Player keys: keyboard and Media Center remote.
SPACE       cycle pause
ENTER       cycle pause
KP_ENTER    cycle pause
p           cycle pause
PLAYPAUSE   cycle pause
PAUSE       cycle pause
XF86_PAUSE  cycle pause
PLAY        set pause no
PLAYONLY    set pause no
PAUSEONLY   set pause yes
# Stop and Back end playback and keep the position for the next start.
STOP        quit-watch-later
XF86_STOP   quit-watch-later
ESC         quit-watch-later
BS          quit-watch-later
MBTN_BACK   quit-watch-later
CANCEL      quit-watch-later
CLOSE_WIN   quit-watch-later
q           quit-watch-later
Q           quit-watch-later
FORWARD     seek 30
REWIND      seek -10
RIGHT       seek 10
LEFT        seek -10
UP          seek 60
DOWN        seek -60
NEXT        add chapter 1
PREV        add chapter -1
XF86_NEXT   add chapter 1
XF86_PREV   add chapter -1
PGUP        add chapter 1
PGDWN       add chapter -1
f           cycle fullscreen
m           cycle mute
MUTE        cycle mute
VOLUME_UP   add volume 2
VOLUME_DOWN add volume -2
)"_qs;
}

bool PlaybackProgress::markWatched()
{
    // Returns true only the first time, so the session's watched signal fires once however many
    // triggers follow.
    if (m_watched)
        return false;
    m_watched = true;
    return true;
}

bool PlaybackProgress::update(const QJsonObject &message)
{
    const QString event = message.value(u"event"_qs).toString();
    if (event == u"end-file") {
        const QString reason = message.value(u"reason"_qs).toString();
        // Any end-file counts as ended, whatever its reason. Only "eof" marks the title watched,
        // and "error" also records the file_error text.
        m_ended = true;
        if (reason == u"eof")
            return markWatched();
        if (reason == u"error") {
            m_failed = true;
            m_error = message.value(u"file_error"_qs).toString();
        }
        return false;
    }
    // Command replies and all other events are ignored.
    if (event != u"property-change")
        return false;
    const QString name = message.value(u"name"_qs).toString();
    const QJsonValue data = message.value(u"data"_qs);
    // Exactly 90 already counts. Data that is not a number, such as null before playback, keeps
    // the last percent.
    if (name == u"percent-pos" && data.isDouble()) {
        m_percent = data.toDouble();
        if (m_percent >= kWatchedPercent)
            return markWatched();
    } else if (name == u"eof-reached" && data.toBool()) {
        return markWatched();
    } else if (name == u"chapter" || name == u"chapters") {
        (name == u"chapter" ? m_chapter : m_chapters) = data.isDouble() ? qint64(data.toDouble()) : -1;
        // A title without chapter marks has one chapter: its start says nothing.
        if (m_chapters >= 2 && m_chapter >= m_chapters - 1)
            return markWatched();
    }
    return false;
}
