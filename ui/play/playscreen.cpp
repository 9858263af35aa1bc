#include "ui/play/playscreen.h"

#include "app/collection.h"
#include "play/playlauncher.h"
#include "ui/platform/windowsystem.h"
#include "ui/elements.h"
#include "ui/keydispatcher.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaMethod>
#include <QProcess>

PlayScreen::PlayScreen(ScreenHost &host)
    : ScreenComponent(host)
{
    m_hold.setSingleShot(true);
    // A player that ends leaves no window in front on a screen without a
    // window manager, and the keyboard with nobody; the window takes both.
    // "Movies & TV" (xdg-open) may have handed the file to a program that
    // outlives it; while that program's window has the keyboard it stays in
    // front (and the window takes the keyboard when it goes, see
    // KeepKeyboardFocus).
    QObject::connect(&m_players, &ProcessWatch::ended, &m_players, [this] { TakeScreenBack(this->host().window()); });
    // Reports held during a job go in after the window has taken the job's
    // end (a turn later, so the new view list is in place).
    QObject::connect(&host.collection(), &Collection::busyChanged, &m_hold, [this](bool busy) {
        if (!busy && !m_pendingWatched.isEmpty())
            QMetaObject::invokeMethod(&m_hold, [this] { applyPendingWatched(); }, Qt::QueuedConnection);
    });
}

void PlayScreen::registerKeys(KeyDispatcher &) {}

void PlayScreen::dumpState(QJsonObject &state) const
{
    QJsonObject play;
    play.insert(u"Busy"_qs, m_busy);
    play.insert(u"Program"_qs, m_lastProgram);
    play.insert(u"Arguments"_qs, QJsonArray::fromStringList(m_lastArguments));
    play.insert(u"Error"_qs, m_lastError);
    play.insert(u"RunningPlayers"_qs, m_players.running());
    state.insert(u"Play"_qs, play);
}

void PlayScreen::PlayClick(qint32 titleIndex)
{
    const tTitles &titles = host().collection().titles();
    if (m_busy || titleIndex < 0 || titleIndex >= titles.Title.size())
        return;
    m_busy = true;
    m_clock.start();
    m_lastError.clear();
    emit detailsCloseRequested();

    const tTitle &title = titles.Title.at(titleIndex);
    if (!NeedsDiscSelection(title)) {
        withDisc(titleIndex, OnlyDiscIndex(title));
        return;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&PlayScreen::discSelectionRequested))) {
        withDisc(titleIndex, 0);
        return;
    }
    emit discSelectionRequested(titleIndex, [this, titleIndex](qint32 disc) {
        m_clock.start(); // the time the user took to choose is not the launcher's
        withDisc(titleIndex, disc);
    });
}

void PlayScreen::dim(bool dimmed, qint32 titleIndex)
{
    switch (browser().ScreenMode) {
    case smRowA:
    case smRowB:
        emit coversOpacityRequested(dimmed ? 0.1 : 1.0);
        break;
    case smFanArt:
    case smFanArtZoom:
        emit fanArtBackdropRequested(dimmed ? -1 : titleIndex);
        break;
    case smPersonTitles:
        emit gridOpacityRequested(dimmed ? 0.1 : 1.0);
        break;
    default:
        break;
    }
}

void PlayScreen::withDisc(qint32 titleIndex, qint32 disc)
{
    const tTitles &titles = host().collection().titles();
    if (disc < 0 || titleIndex >= titles.Title.size()) {
        finish(titleIndex);
        return;
    }
    const tTitle &title = titles.Title.at(titleIndex);
    const tSettings &settings = host().settings();
    const tLaunchPlan plan = PlanLaunch(settings, title, disc);
    if (!plan.Valid) {
        finish(titleIndex);
        return;
    }
    dim(true, titleIndex);
    const tScreenMode modeBefore = browser().ScreenMode;

    // A disc that vanished from the share is not handed to the player blind.
    if (!QFileInfo::exists(plan.Loc)) {
        m_lastError = u"Missing: "_qs + plan.Loc;
        emit processingRequested(u"ERROR: Disc not found"_qs, plan.Loc, ProcessingText::AsIs);
        hold(modeBefore, titleIndex);
        return;
    }

    bool ready = !plan.MountFirst;
    if (plan.MountFirst) {
        tMountHooks hooks;
        hooks.showMounting = [this](const QString &image) {
            emit processingRequested(kMountingISOText, image, ProcessingText::AsIs);
            // "Mounting ISO" is on the screen before the drive is asked.
            QCoreApplication::processEvents();
        };
        // The screen keeps painting and keys are handled while the drive
        // is polled; a second Play meanwhile is ignored (m_busy).
        hooks.pause = [this] {
            QEventLoop loop;
            QTimer::singleShot(m_pollMs, &loop, &QEventLoop::quit);
            loop.exec();
        };
        hooks.showMessages = [this](const QStringList &texts) {
            for (const QString &text : texts)
                messages::ShowMessage(text, host().window());
        };
        const tMountOutcome mounted = MountImage(settings, plan.Loc, hooks);
        if (mounted.NoDriveLetter) {
            messages::ShowMessage(kNoVirtualDriveText, host().window());
            finish(titleIndex);
            return;
        }
        ready = mounted.Ready;
    }

    if (ready) {
        emit launchLabelRequested(plan.LaunchLabel);
        // The launch label is on the screen before the player starts (and
        // may cover it).
        QCoreApplication::processEvents();
        emit playerStarting();
        const RunProgramResult started = LaunchPlayer(plan);
        m_lastLaunchMs = double(m_clock.nsecsElapsed()) / 1e6;
        m_lastProgram = plan.Command.Program;
        m_lastArguments = QProcess::splitCommand(plan.Command.Arguments);
        if (started.started)
            m_players.watch(started.pid);
        for (const QString &text : started.messages())
            messages::ShowMessage(text, host().window());
        if (!started.started)
            m_lastError = started.messages().join(u'\n');
        hold(modeBefore, titleIndex);
    } else if (!settings.VCDDriveLetter.isEmpty()) {
        m_lastError = kCouldNotMountText;
        emit processingRequested(kMountingISOText, kCouldNotMountText, ProcessingText::AsIs);
        hold(modeBefore, titleIndex);
    } else {
        finish(titleIndex);
    }
}

// The spec's five-second sleep, without blocking: the labels stay and keys
// only do their common work until the screen is restored.
void PlayScreen::hold(tScreenMode modeBefore, qint32 titleIndex)
{
    browser().ScreenMode = smSyncing;
    m_hold.disconnect();
    QObject::connect(&m_hold, &QTimer::timeout, [this, modeBefore, titleIndex] {
        browser().ScreenMode = modeBefore;
        finish(titleIndex);
    });
    m_hold.start(m_holdMs);
}

void PlayScreen::finish(qint32 titleIndex)
{
    emit processingHideRequested();
    dim(false, titleIndex);
    m_busy = false;
}

void PlayScreen::applyPendingWatched()
{
    // A job that follows at once (the sync after the start-up load) keeps
    // them waiting again.
    const QStringList pending = std::exchange(m_pendingWatched, {});
    for (const QString &loc : pending)
        PlayerReportedWatched(loc);
}

void PlayScreen::PlayerReportedError(const QString &message)
{
    m_lastError = message;
    emit processingRequested(u"ERROR: The player could not play"_qs, message, ProcessingText::AsIs);
    QTimer::singleShot(m_holdMs, &m_hold, [this] {
        if (!m_busy)
            emit processingHideRequested();
    });
}

void PlayScreen::PlayerReportedWatched(const QString &loc)
{
    // While a load or a sync runs the collection takes no toggle; the report
    // waits for the job's end and is then applied to the collection it left
    // (where the disc may sit under another index, or be gone).
    if (host().collection().isBusy()) {
        if (!m_pendingWatched.contains(loc))
            m_pendingWatched.append(loc);
        return;
    }
    const tTitles &titles = host().collection().titles();
    for (qsizetype i = 0; i < titles.Title.size(); ++i) {
        const tTitle &t = titles.Title.at(i);
        bool holds = false;
        for (const tDiscInfo &disc : t.DiscInfo)
            holds = holds || disc.Loc == loc;
        if (!holds)
            continue;
        if (t.WatchedCVB)
            return;
        const MarkerResult r = host().collection().toggleWatched(qint32(i));
        if (!r.ok)
            messages::ShowError(r.error, host().window());
        emit markersChanged(qint32(i));
        return;
    }
}
