#pragma once
// PlayClick on the screen: asks for the disc of a multi-disc title, dims the
// screen the user is on, mounts a disc image, starts the player with the
// labels of each step, holds the screen for a moment and restores it. The
// player runs beside Cinevue; when it reports that a disc was played to its
// end, the title is marked watched, and when it ends, whichever player it
// was, the window takes the screen and the keyboard back.
//
// Nothing here blocks the event loop for long: the disc selection calls back,
// and the hold after a launch is a timer. While a launch is under way a second
// Play is ignored and keys have only their common effects.

#include "platform/processwatch.h"
#include "ui/screen.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class ImageElement;

class PlayScreen : public ScreenComponent
{
    Q_OBJECT
public:
    explicit PlayScreen(ScreenHost &host);

    void registerKeys(KeyDispatcher &dispatcher) override;
    void dumpState(QJsonObject &state) const override;

    // Hands title `titleIndex` (collection index) to its player.
    void PlayClick(qint32 titleIndex);
    bool isBusy() const { return m_busy; }

    // A player reports that the disc at `loc` was played to its end: the
    // title that holds the disc is marked watched (if it is not already).
    // A report during a load or a sync is applied when the job has ended.
    void PlayerReportedWatched(const QString &loc);
    // The player could not play: the reason shows in the processing labels
    // for the hold time, and in the script state.
    void PlayerReportedError(const QString &message);

    // How long the screen holds a launch or a mount error (5 s; tests shorten it).
    void setHoldMs(int ms) { m_holdMs = ms; }
    // The pause between two tests of the virtual drive (1 s).
    void setPollPauseMs(int ms) { m_pollMs = ms; }

    // How many players started from here still run.
    int runningPlayers() const { return m_players.running(); }

    // The main-thread time of the last Play up to the player's start (ms).
    double lastLaunchMs() const { return m_lastLaunchMs; }

signals:
    // A launch begins: the details pop-up closes and its delay stops.
    void detailsCloseRequested();
    // A title of several discs: the user picks one; `chosen` gets its index,
    // or -1 for a cancel. Without an answer the first disc plays.
    void discSelectionRequested(qint32 titleIndex, const std::function<void(qint32)> &chosen);
    // The person grid's covers dim while its title is launched (0.1) and
    // come back afterwards (1).
    void gridOpacityRequested(qreal opacity);
    // The same for the carousel's covers, and the fan-art view's backdrop
    // shows the plain backdrop (-1) while its title is launched.
    void coversOpacityRequested(qreal opacity);
    void fanArtBackdropRequested(qint32 titleIndex);
    // The processing labels show a step or an error of the launch, and go
    // when the screen is restored.
    void processingRequested(const QString &heading, const QString &status, ProcessingText headingText);
    void processingHideRequested();
    // The player's label alone (a menu text, without a status line).
    void launchLabelRequested(const QString &label);
    // The player starts: the screensaver's idle countdown stops.
    void playerStarting();
    // The player reported a title watched: the covers that show its marks
    // are drawn again.
    void markersChanged(qint32 titleIndex);

private:
    void withDisc(qint32 titleIndex, qint32 disc);
    void dim(bool dimmed, qint32 titleIndex);
    void hold(tScreenMode modeBefore, qint32 titleIndex);
    void finish(qint32 titleIndex);
    void applyPendingWatched();

    QTimer m_hold;
    int m_holdMs = 5000;
    int m_pollMs = 1000;
    bool m_busy = false;
    QElapsedTimer m_clock;
    double m_lastLaunchMs = -1;
    QString m_lastProgram;
    QStringList m_lastArguments;
    QString m_lastError;
    // Watched reports that arrived while a job ran.
    QStringList m_pendingWatched;
    // The players started and still running.
    ProcessWatch m_players;
};
