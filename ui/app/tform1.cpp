#include "ui/app/tform1.h"

#include "app/collection.h"
#include "model/config.h"
#include "app/singleinstance.h"
#include "app/syncreport.h"
#include "ui/app/updatecheck.h"
#include "sync/artcache.h"
#include "art/imageresources.h"
#include "model/localdatabase.h"
#include "platform/paths.h"
#include "ui/platform/playerwindows.h"
#include "ui/play/discselection.h"
#include "ui/play/playscreen.h"
#include "ui/platform/windowsystem.h"
#include "sync/reports.h"
#include "ui/settings/folderbrowser.h"
#include "ui/settings/settingsscreen.h"
#include "sync/syncrun.h"
#include "ui/appcommandhook.h"
#include "ui/carousel.h"
#include "ui/clock.h"
#include "ui/details.h"
#include "ui/fanartview.h"
#include "ui/glow.h"
#include "ui/helpviewer.h"
#include "ui/iconbar.h"
#include "ui/mainlayout.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/processing.h"
#include "ui/remotekeys.h"
#include "ui/scene.h"
#include "ui/screensaver.h"
#include "ui/search.h"
#include "ui/titlegrid.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLWidget>
#include <QVBoxLayout>

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_collection(std::make_unique<Collection>(ResolveAppPath(), ::ProgVersion())),
      Titles(m_collection->titles()),
      m_images(std::make_unique<ImageResources>()),
      m_dispatcher(*this)
{
    setObjectName(u"Form1"_qs);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);

    m_scene = new Scene(this);
    mainlayout::BuildMainLayout(*m_scene);

    m_view = new QGraphicsView(m_scene, this);
    if (const ViewportChoice viewport = ChooseViewport(); viewport.openGL)
        m_view->setViewport(new QOpenGLWidget);
    else if (!QGuiApplication::platformName().startsWith(u"offscreen"_qs))
        qInfo("Cinevue: drawing without OpenGL: %s", qPrintable(viewport.reason));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setTransformationAnchor(QGraphicsView::NoAnchor);
    m_view->setResizeAnchor(QGraphicsView::NoAnchor);
    m_view->setSceneRect(0, 0, Scene::kWidth, Scene::kHeight);
    m_view->setInteractive(false); // keyboard and remote only
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // The overlays add their elements above the main screen's in this order.
    m_processing = &addScreen<ProcessingLabels>();
    m_iconBar = &addScreen<IconBar>();
    m_carousel = &addScreen<Carousel>();
    m_details = &addScreen<DetailsPopup>();
    m_clock = &addScreen<Clock>();
    m_menus = &addScreen<OptionMenus>();
    m_search = &addScreen<SearchOverlay>();
    FanArtView &fanArt = addScreen<FanArtView>();
    TitleGrid &grid = addScreen<TitleGrid>();
    m_updateCheck = &addScreen<UpdateCheck>();
    DiscSelection &discs = addScreen<DiscSelection>();
    m_play = &addScreen<PlayScreen>();
    m_settingsScreen = &addScreen<SettingsScreen>();
    FolderBrowser &folders = addScreen<FolderBrowser>();
    HelpViewer &help = addScreen<HelpViewer>();
    // Last: the screensaver covers every other screen.
    m_screenSaver = &addScreen<ScreenSaver>(TimerSlideShow);
    connectScreens(fanArt, grid, discs, folders, help);

    KeyCommonWork common;
    common.beforeKey = [this] {
        m_processing->dismissNotice();
        ToggleDetails(false);
        TimerShowDetails.stop();
        RestartScreenSaverCountdown();
    };
    common.endScreenSaver = [this] {
        if (!m_screenSaver->isShowing())
            return false;
        m_screenSaver->hide();
        return true;
    };
    common.detailsAfterKey = [this] { TimerShowDetails.start(); };
    m_dispatcher.setCommonWork(std::move(common));

    TimerShowDetails.setObjectName(u"TimerShowDetails"_qs);
    TimerShowDetails.setInterval(5000);
    TimerClock.setObjectName(u"TimerClock"_qs);
    TimerClock.setInterval(1000);
    TimerCheckForUpdates.setObjectName(u"TimerCheckForUpdates"_qs);
    TimerCheckForUpdates.setInterval(10000);
    TimerSlideShow.setObjectName(u"TimerSlideShow"_qs);
    TimerSlideShow.setInterval(60000);
    connect(&TimerShowDetails, &QTimer::timeout, this, &TForm1::TimerShowDetailsTimer);
    connect(&TimerClock, &QTimer::timeout, this, &TForm1::TimerClockTimer);
    connect(&TimerCheckForUpdates, &QTimer::timeout, this, &TForm1::TimerCheckForUpdatesTimer);
    connect(&TimerSlideShow, &QTimer::timeout, this, &TForm1::TimerSlideShowTimer);
    TimerClock.start();
    TimerCheckForUpdates.start();
    connect(m_collection.get(), &Collection::storeFailed, this, &TForm1::showStoreFailure);
    connect(m_collection.get(), &Collection::progress, this, &TForm1::showJobProgress);
    m_progressFrame.setSingleShot(true);
    m_progressFrame.setInterval(16);
    connect(&m_progressFrame, &QTimer::timeout, this, &TForm1::showPendingProgress);
    connect(m_collection.get(), &Collection::loaded, this, &TForm1::loadEnded);
    connect(m_collection.get(), &Collection::synced, this, &TForm1::syncEnded);
    m_folderWait.setInterval(250);
    connect(&m_folderWait, &QTimer::timeout, this, &TForm1::advanceStartup);
    // cinevue-sync, whose run this window has taken over, hears that the
    // window is still at it.
    m_handedSyncBeat.setInterval(2000);
    connect(&m_handedSyncBeat, &QTimer::timeout, this, [this] {
        for (const quint64 ticket : std::as_const(m_syncAnswering))
            m_singleInstance->answerSync(ticket, u"progress"_qs, label(u"LabelProcessingStatus"_qs)->text());
    });
    connect(m_collection.get(), &Collection::changed, this, [this] {
        for (const std::unique_ptr<ScreenComponent> &screen : m_screens)
            screen->collectionChanged();
    });

    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

LabelElement *TForm1::label(const QString &name) const { return m_scene->label(name); }
ImageElement *TForm1::image(const QString &name) const { return m_scene->image(name); }

void TForm1::connectScreens(FanArtView &fanArt, TitleGrid &grid, DiscSelection &discs, FolderBrowser &folders,
                            HelpViewer &help)
{
    // The icon bar opens the menus, the search, the settings and a sync.
    connect(m_iconBar, &IconBar::settingsRequested, m_settingsScreen, &SettingsScreen::Open);
    connect(m_iconBar, &IconBar::syncRequested, this, &TForm1::SyncFolders);
    connect(m_iconBar, &IconBar::mediaTypesMenuRequested, m_menus, &OptionMenus::OpenMediaTypes);
    connect(m_iconBar, &IconBar::genresMenuRequested, m_menus, &OptionMenus::OpenGenres);
    connect(m_iconBar, &IconBar::categoriesMenuRequested, m_menus, &OptionMenus::OpenCats);
    connect(m_iconBar, &IconBar::sortMenuRequested, m_menus, &OptionMenus::OpenSort);
    connect(m_iconBar, &IconBar::exitMenuRequested, m_menus, &OptionMenus::OpenExit);
    connect(m_iconBar, &IconBar::searchRequested, m_search, &SearchOverlay::Open);
    connect(m_iconBar, &IconBar::sortRequested, this, &TForm1::SortItems);
    connect(m_iconBar, &IconBar::coverShiftRequested, m_carousel, &Carousel::ShiftCoverArt);
    // The menus and the search change the filter; the menus close to the bar.
    connect(m_menus, &OptionMenus::sortRequested, this, &TForm1::SortItems);
    connect(m_menus, &OptionMenus::iconsUpdateRequested, m_iconBar, &IconBar::UpdateIcons);
    connect(m_search, &SearchOverlay::sortRequested, this, &TForm1::SortItems);

    // The carousel opens the title views; they share its cover composer.
    connect(m_carousel, &Carousel::boxSetRequested, &grid, &TitleGrid::OpenBoxSet);
    connect(m_carousel, &Carousel::fanArtRequested, &fanArt, &FanArtView::OpenFromCarousel);
    connect(m_carousel, &Carousel::playRequested, m_play, &PlayScreen::PlayClick);
    connect(m_carousel, &Carousel::detailsUpdateRequested, m_details, &DetailsPopup::UpdateDetails);
    connect(m_carousel, &Carousel::iconsUpdateRequested, m_iconBar, &IconBar::UpdateIcons);
    const auto composer = [this] { return &m_carousel->composer(); };
    fanArt.setCoverComposer(composer);
    grid.setCoverComposer(composer);

    // The fan-art view and the title grids open each other.
    connect(&fanArt, &FanArtView::playRequested, m_play, &PlayScreen::PlayClick);
    connect(&fanArt, &FanArtView::personGridRequested, &grid, &TitleGrid::OpenPersonTitles);
    connect(&fanArt, &FanArtView::boxSetGridRequested, &grid, &TitleGrid::ShowActorCrewDetail);
    connect(&fanArt, &FanArtView::gridCoversFreeRequested, &grid, &TitleGrid::FreeActorCrewCovers);
    connect(&fanArt, &FanArtView::focusCoverChanged, m_carousel, qOverload<tScreenMode>(&Carousel::RecomposeFocusCover));
    connect(&fanArt, &FanArtView::detailsUpdateRequested, m_details, &DetailsPopup::UpdateDetails);
    grid.setFanArtBackground(fanArt.background());
    m_clock->setTitleViewBackdrops(grid.panel(), fanArt.background());
    connect(&grid, &TitleGrid::fanArtRequested, &fanArt, &FanArtView::OpenFromGrid);
    connect(&grid, &TitleGrid::fanArtShowRequested, &fanArt, &FanArtView::ShowFanArt);
    connect(&grid, &TitleGrid::fanArtPanelHideRequested, &fanArt, &FanArtView::HidePanel);
    connect(&grid, &TitleGrid::headshotsFreeRequested, &fanArt, &FanArtView::FreeHeadshots);
    connect(&grid, &TitleGrid::playRequested, m_play, &PlayScreen::PlayClick);

    // A launch: the disc selection, the processing labels, the dimmed grid.
    connect(m_play, &PlayScreen::detailsCloseRequested, this, [this] {
        TimerShowDetails.stop();
        m_details->ToggleDetails(false);
    });
    connect(m_play, &PlayScreen::discSelectionRequested, &discs, &DiscSelection::Open);
    connect(m_play, &PlayScreen::gridOpacityRequested, &grid, &TitleGrid::setCoverOpacity);
    connect(m_play, &PlayScreen::coversOpacityRequested, m_carousel, &Carousel::setCoverOpacity);
    connect(m_play, &PlayScreen::fanArtBackdropRequested, &fanArt, &FanArtView::ShowBackdropOf);
    connect(m_play, &PlayScreen::processingRequested, m_processing, &ProcessingLabels::show);
    connect(m_play, &PlayScreen::processingHideRequested, m_processing, &ProcessingLabels::hide);
    connect(m_play, &PlayScreen::launchLabelRequested, m_processing,
            [this](const QString &label) { m_processing->showHeading(label, ProcessingText::MenuText); });
    connect(m_play, &PlayScreen::playerStarting, this, [this] { TimerSlideShow.stop(); });
    connect(m_play, &PlayScreen::markersChanged, this, &TForm1::MarkersChanged);

    // The settings screen's help pages, folder browser and default sort.
    connect(m_settingsScreen, &SettingsScreen::helpRequested, &help, &HelpViewer::Open);
    connect(m_settingsScreen, &SettingsScreen::folderBrowserRequested, &folders, &FolderBrowser::Open);
    connect(m_settingsScreen, &SettingsScreen::defaultSortMenuRequested, m_menus, &OptionMenus::OpenDefaultSort);
    connect(m_settingsScreen, &SettingsScreen::quickStartGuideHideRequested, this, &TForm1::hideQuickStartGuide);
    connect(m_settingsScreen, &SettingsScreen::iconsUpdateRequested, m_iconBar, &IconBar::UpdateIcons);
    connect(m_settingsScreen, &SettingsScreen::detailsUpdateRequested, m_details, &DetailsPopup::UpdateDetails);
    const auto screenSaverShowing = [this] { return m_screenSaver->isShowing(); };
    m_search->setScreenSaverShowing(screenSaverShowing);
    m_settingsScreen->setScreenSaverShowing(screenSaverShowing);
    m_menus->setSettingsRedraw([settings = m_settingsScreen] { settings->DefaultSortChosen(); });
}

void TForm1::hideQuickStartGuide()
{
    if (m_processing->heading()->isShown() && m_processing->heading()->text() == u"Quick Start Guide"_qs)
        HideProcessing();
}

void TForm1::RecolorScreens()
{
    for (const std::unique_ptr<ScreenComponent> &screen : m_screens)
        screen->recolor();
}

QList<ScreenComponent *> TForm1::screens() const
{
    QList<ScreenComponent *> list;
    list.reserve(qsizetype(m_screens.size()));
    for (const std::unique_ptr<ScreenComponent> &screen : m_screens)
        list.append(screen.get());
    return list;
}

// ---------------------------------------------------------------- lifecycle

void TForm1::FormCreate()
{
    FormCreated = false;
    // Not yet findable by the single-instance check of a later start.
    setWindowTitle(u"Cinevue - Opening"_qs);
    AppVersion();
    label(u"LabelTitle"_qs)->setText(u"Cinevue v"_qs + ProgVersion);
    AnotherInstance = false;

    AppPath = ResolveAppPath();
    if (const Result<> made = MakeWorkingDirectory(AppPath); !made)
        messages::ShowError(made.error(), this);
    CachePath = ::CachePath(AppPath);
    SmartSyncFile = ::SmartSyncFile(AppPath);
    // The player and the virtual drive we start find this program folder
    // (its registry-like store, its socket) through the environment.
    qputenv("CINEVUE_HOME", QFile::encodeName(AppPath));

    ConfigError.clear();
    Settings = LoadConfig(AppPath, [this](const tTimerSettings &t) { applyTimerSettings(t); }, &ConfigError);
    ConfigLoaded = Settings.Loaded;
    if (!ConfigError.isEmpty())
        messages::ShowError(ConfigError, this);

    // Players left over from an earlier launch are closed, so that Cinevue
    // comes up alone.
    if (Settings.PDVD.ClosePlayer) {
        if (Settings.Player4BluRays == tPlayers::PDVD)
            ClosePDVD(u"PowerDVD"_qs);
        if (Settings.Player4DVDs != Settings.Player4BluRays && Settings.Player4DVDs == tPlayers::PDVD)
            ClosePDVD(u"PowerDVD"_qs);
        if (Settings.Player4EncMedia == W10MTV)
            ClosePDVD(u"Movies & TV"_qs);
    }

    ActivateRunningInstance();
    setWindowTitle(u"Cinevue"_qs);

    if (!Settings.Folders.isEmpty())
        HideProcessing();
    else
        ShowProcessing(u"Quick Start Guide"_qs, QuickStartGuideText());

    FitDesignSurface();
    QDir().mkpath(LogsPath(AppPath));

    CreateHandle();
    // The images the first screen shows are decoded as it asks for them; the
    // others meanwhile on a worker thread.
    m_images->PreLoadInBackground([](const QStringList &broken) {
        if (!broken.isEmpty())
            qWarning("Cinevue: embedded images that could not be decoded: %s", qPrintable(broken.join(u", "_qs)));
    });

    IconIndex = 0;
    ScreenMode = smIconBar;
    Filter = startViewFilter(Settings);
    HasTitles = false;
    UpdateIcons();
    FormCreated = true;
}

void TForm1::FormShow()
{
    HookWndProc();
    // FormCreate ran to its end in the constructor; FormCreated is set.
    m_startupStep = AnotherInstance ? StartupStep::Finish : StartupStep::Lock;
    advanceStartup();
}

// The steps of FormShow: the database load and the automatic sync run as
// jobs, and each step goes on when the job before it has ended.
void TForm1::advanceStartup()
{
    if (m_startupStep == StartupStep::Lock) {
        if (!takeProgramFolder())
            return;
        m_startupStep = StartupStep::Load;
    }
    if (m_startupStep == StartupStep::Load) {
        m_startupStep = StartupStep::Sync;
        // The database is looked for by bare name: the working directory is AppPath.
        if (Settings.LocalDB && QFile::exists(QString::fromUtf16(kDatabaseFileName)) && startLoad())
            return;
    }
    if (m_startupStep == StartupStep::Sync) {
        m_startupStep = StartupStep::Finish;
        if (Settings.AutoScan && !Settings.Folders.isEmpty() && startSync())
            return;
    }
    if (m_startupStep != StartupStep::Finish)
        return;
    m_startupStep = StartupStep::Done;
    if (!Settings.FanArtBackground.isEmpty()) {
        for (qsizetype i = 0; i < Titles.Title.size(); ++i) {
            if (Titles.Title.at(i).Title == Settings.FanArtBackground) {
                LoadFanArt(image(u"ImageBackground"_qs), qint32(i));
                break;
            }
        }
    }
    UpdateGlowEffect();
    if (HasTitles)
        UpdateDetails();

    m_startupFinished = true;
    emit startupFinished();
    runHandedOverSync();
}

bool TForm1::takeProgramFolder()
{
    QString error;
    switch (m_collection->lockFolder(&error)) {
    case ProgramFolderLock::Outcome::HeldElsewhere:
        if (!m_folderWait.isActive()) {
            m_waitedForFolder = true;
            // On the plain backdrop, as a job's progress is shown.
            m_iconBar->setJobRunning(true);
            error[0] = error.at(0).toUpper();
            ShowProcessing(u"Waiting for the collection"_qs, error + u"; Cinevue goes on when it has finished."_qs);
            m_folderWait.start();
        }
        return false;
    case ProgramFolderLock::Outcome::Failed:
        // Writes will say so again; what can be shown is shown.
        messages::ShowError(error, this);
        break;
    case ProgramFolderLock::Outcome::Locked:
        break;
    }
    m_folderWait.stop();
    if (m_waitedForFolder) {
        m_iconBar->setJobRunning(false);
        if (Settings.Folders.isEmpty())
            ShowProcessing(u"Quick Start Guide"_qs, QuickStartGuideText());
        else
            HideProcessing();
    }
    return true;
}

void TForm1::runHandedOverSync()
{
    m_syncWaiting.removeIf([this](quint64 ticket) { return !m_singleInstance->isWaiting(ticket); });
    if (m_syncWaiting.isEmpty() || !m_startupFinished || m_collection->isBusy() || !m_syncAnswering.isEmpty())
        return;
    const auto refuse = [this](const QString &why) {
        for (const quint64 ticket : std::exchange(m_syncWaiting, {})) {
            m_singleInstance->answerSync(ticket, u"err"_qs, u"cinevue-sync: "_qs + why);
            m_singleInstance->finishSync(ticket, 1);
        }
    };
    if (Settings.Folders.isEmpty()) {
        refuse(u"the Cinevue window lists no monitored folder; nothing to sync"_qs);
        return;
    }
    m_syncAnswering = std::exchange(m_syncWaiting, {});
    m_handedSyncClock.start();
    if (!startSync()) {
        m_syncWaiting = std::exchange(m_syncAnswering, {});
        refuse(u"the Cinevue window could not start the sync"_qs);
        return;
    }
    m_handedSyncBeat.start();
}

void TForm1::answerHandedOverSync(const Collection::SyncOutcome &outcome)
{
    if (m_syncAnswering.isEmpty())
        return;
    m_handedSyncBeat.stop();
    // What cinevue-sync does after a run of its own.
    QStringList fileErrors = outcome.run.fileErrors;
    if (!outcome.lockError.isEmpty())
        fileErrors << outcome.lockError;
    if (const Result<> report = m_collection->writeOutofSyncReport(startViewFilter(Settings)); !report)
        fileErrors << report.error();
    const SyncReport report = MakeSyncReport(outcome.run, m_collection->titles().Title.size(),
                                             double(m_handedSyncClock.elapsed()) / 1000.0, fileErrors);
    for (const quint64 ticket : std::exchange(m_syncAnswering, {})) {
        for (const QString &line : report.out)
            m_singleInstance->answerSync(ticket, u"out"_qs, line);
        for (const QString &line : report.err)
            m_singleInstance->answerSync(ticket, u"err"_qs, line);
        m_singleInstance->finishSync(ticket, report.exitCode);
    }
}

void TForm1::FormDestroy()
{
    // A load or a sync still running ends first, a sync cut short where it
    // is (it stores nothing then, or finishes its snapshot), and its
    // continuation is dropped with the window; then the report over the
    // titles shown.
    m_collection->cancelJob();
    m_collection->waitForJob();
    OutofSyncTitlesReport();
    // Writes still queued must reach the disk before the process ends.
    m_collection->waitForStored();
    DestroyHandle();
    // An installed update starts the new program only now: with the database
    // stored and this instance no longer answering later starts, the new one
    // neither hands over to it nor races its writes.
    if (!m_updateCheck->pendingRestart().isEmpty()) {
        m_singleInstance.reset();
        m_updateCheck->startPendingRestart();
    }
}

void TForm1::CreateHandle()
{
    fWindowHandle = winId();
}

void TForm1::DestroyHandle()
{
    UnhookWndProc();
    fWindowHandle = 0;
}

void TForm1::AppVersion()
{
    ProgVersion = ::ProgVersion();
}

void TForm1::HookWndProc()
{
    if (m_hook) {
        messages::ShowMessage(u"Already subclassed"_qs, this);
        return;
    }
    m_hook = new AppCommandHook([this](quint16 command) { AppWndProc(command); },
                                [this] { FitDesignSurface(); }, this);
    installEventFilter(m_hook);
}

void TForm1::UnhookWndProc()
{
    if (!m_hook)
        return;
    removeEventFilter(m_hook);
    delete m_hook;
    m_hook = nullptr;
}

void TForm1::AppWndProc(quint16 highWord)
{
    const std::optional<quint16> key = AppCommandToVirtualKey(highWord);
    if (!key) {
        messages::ShowMessage(UnsupportedAppCommandText(highWord), this);
        return;
    }
    quint16 Key = *key;
    QChar KeyChar;
    FormKeyDown(nullptr, Key, KeyChar);
}

void TForm1::ActivateRunningInstance()
{
    m_singleInstance = std::make_unique<SingleInstance>(AppPath);
    if (m_singleInstance->activateRunning()) {
        AnotherInstance = true;
        m_singleInstance.reset();
        emit terminateRequested();
        return;
    }
    // Without the socket a second start would open a second window on the
    // same program folder; the user is told why it cannot be handed over.
    if (const Result<> listening = m_singleInstance->listen(); !listening)
        messages::ShowError(listening.error(), this);
    connect(m_singleInstance.get(), &SingleInstance::activationRequested, this, [this] {
        bringToFront();
        emit activatedByAnotherInstance();
    });
    // The player tells when a disc was played to its end.
    connect(m_singleInstance.get(), &SingleInstance::watchedReported, this,
            [this](const QString &loc) { m_play->PlayerReportedWatched(loc); });
    // A player that cannot play says why on the screen, not only in its log.
    connect(m_singleInstance.get(), &SingleInstance::playerErrorReported, this,
            [this](const QString &message) { m_play->PlayerReportedError(message); });
    // cinevue-sync started beside this window leaves the run to it.
    connect(m_singleInstance.get(), &SingleInstance::syncRequested, this, [this](quint64 ticket) {
        m_syncWaiting.append(ticket);
        runHandedOverSync();
    });
}

void TForm1::bringToFront()
{
    BringWindowToFront(this);
}

void TForm1::TimerCheckForUpdatesTimer()
{
    TimerCheckForUpdates.stop();
    m_updateCheck->start();
    TimerCheckForUpdates.setInterval(86400000);
    TimerCheckForUpdates.start();
}

void TForm1::FitDesignSurface()
{
    // The view fills the window without frame or scroll bars, so its size is
    // the visible area (its viewport may not have been resized yet).
    const QSize area = m_view->size();
    m_view->setTransform(QTransform::fromScale(qreal(area.width()) / Scene::kWidth,
                                               qreal(area.height()) / Scene::kHeight));
    m_view->ensureVisible(0, 0, 0, 0, 0, 0);
}

void TForm1::applyTimerSettings(const tTimerSettings &t)
{
    TimerShowDetails.setInterval(t.showDetailsIntervalMs);
    if (t.enableSlideShow) {
        TimerSlideShow.setInterval(t.slideShowIntervalMs);
        TimerSlideShow.start();
    }
}

void TForm1::RestartScreenSaverCountdown()
{
    TimerSlideShow.stop();
    const tTimerSettings t = TimerSettingsOf(Settings);
    if (t.enableSlideShow) {
        TimerSlideShow.setInterval(t.slideShowIntervalMs);
        TimerSlideShow.start();
    }
}

// ---------------------------------------------------------------- keys

void TForm1::FormKeyDown(QObject *, quint16 &Key, QChar &KeyChar, Qt::KeyboardModifiers)
{
    m_dispatcher.FormKeyDown(Key, KeyChar);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // One press is one command. A key that produces a character arrives as
    // two reports; when the first one ends the screensaver, the second must
    // not act as well (a '*' would write a marker into the user's folder).
    const bool endsScreenSaver = m_screenSaver->isShowing();
    for (KeyReport report : KeyReportsFor(*event)) {
        FormKeyDown(this, report.Key, report.KeyChar, event->modifiers());
        if (endsScreenSaver)
            break;
    }
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitDesignSurface();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_showStarted)
        return;
    m_showStarted = true;
    // FormShow loads the database, which holds the event loop for a while:
    // it waits until the first frame (backdrop and icon bar) is on the
    // screen, so that a large collection never starts on a black screen. A
    // platform that paints nothing yet gets it after a moment anyway.
    m_view->viewport()->installEventFilter(this);
    QTimer::singleShot(kFirstFrameWaitMs, this, &TForm1::startFormShow);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // The frame is painted and handed to the screen in this same turn of
    // the loop; FormShow follows in the next one.
    if (watched == m_view->viewport() && event->type() == QEvent::Paint)
        QMetaObject::invokeMethod(this, &TForm1::startFormShow, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void TForm1::startFormShow()
{
    if (m_formShowQueued)
        return;
    m_formShowQueued = true;
    m_view->viewport()->removeEventFilter(this);
    FormShow();
}

// ---------------------------------------------------------------- collection and browser screen

void TForm1::LoadLocalDB()
{
    startLoad();
}

bool TForm1::startLoad()
{
    if (m_collection->isBusy())
        return false;
    // Until the titles are in place keys have only their common effects
    // (no sync, no toggle); the screen goes on painting meanwhile.
    m_modeBeforeJob = ScreenMode;
    ScreenMode = smSyncing;
    m_iconBar->setJobRunning(true);
    return m_collection->startLoad(Settings.AutoScan, LastMountedFile());
}

void TForm1::showJobProgress(const JobProgress &change)
{
    switch (change.label) {
    case JobProgress::Label::Status:
    case JobProgress::Label::TitleNumber:
    case JobProgress::Label::TotalTitles:
        // A sync names every title it reads, thousands a second; the labels
        // take the newest text once a frame, which is all the screen can show.
        m_pendingProgress.insert(int(change.label), change.text);
        if (!m_progressFrame.isActive())
            m_progressFrame.start();
        return;
    case JobProgress::Label::Heading:
        showPendingProgress();
        // A load shows its heading over whatever status is there; a sync
        // has shown both labels already.
        if (m_collection->job() == Collection::Job::Loading)
            ShowProcessing(change.text, label(u"LabelProcessingStatus"_qs)->text());
        else
            label(u"LabelProcessing"_qs)->setText(change.text);
        return;
    case JobProgress::Label::Message:
        showPendingProgress();
        messages::ShowMessage(change.text, this);
        return;
    }
}

void TForm1::showPendingProgress()
{
    m_progressFrame.stop();
    const auto show = [this](JobProgress::Label which, const QString &name) {
        const auto it = m_pendingProgress.constFind(int(which));
        if (it != m_pendingProgress.constEnd())
            label(name)->setText(*it);
    };
    show(JobProgress::Label::Status, u"LabelProcessingStatus"_qs);
    show(JobProgress::Label::TitleNumber, u"LabelTitleNum"_qs);
    show(JobProgress::Label::TotalTitles, u"LabelTotalTitles"_qs);
    m_pendingProgress.clear();
}

void TForm1::loadEnded(const LoadResult &result)
{
    showPendingProgress();
    ScreenMode = m_modeBeforeJob;
    m_iconBar->setJobRunning(false);
    switch (result.status) {
    case LoadResult::Loaded:
        // As after a sync: Up from the carousel lands on the categories icon.
        IconIndex = 5;
        SortItems();
        // A database without titles leaves a new user where the guide helps.
        if (Titles.Title.isEmpty() && Settings.Folders.isEmpty())
            ShowProcessing(u"Quick Start Guide"_qs, QuickStartGuideText());
        break;
    case LoadResult::Rejected:
        if (!result.messageBoxText.isEmpty())
            messages::ShowMessage(result.messageBoxText, this);
        break;
    case LoadResult::Error:
        // The file stays as it is; the error stays on screen and in a box.
        label(u"LabelProcessingStatus"_qs)->setText(result.error);
        messages::ShowError(result.error, this);
        break;
    }
    advanceStartup();
}

void TForm1::SyncFolders()
{
    startSync();
}

bool TForm1::startSync()
{
    if (m_collection->isBusy())
        return false;
    if (QString error; m_collection->lockFolder(&error) != ProgramFolderLock::Outcome::Locked) {
        messages::ShowError(u"The folders cannot be synced now: "_qs + error, this);
        return false;
    }
    // Keys have only their common effects while the run works.
    TimerSlideShow.stop();
    ScreenMode = smSyncing;
    HasTitles = false;
    image(u"ImageCovers"_qs)->hide();
    image(u"ImageIconBar"_qs)->hide();
    if (label(u"LabelYear"_qs)->text() != QString() && FocusTitle >= 0)
        image(u"ImageTitleSummary"_qs)->hide();
    ShowProcessing(SyncingTitlesHeading(Settings.Debug, Settings.PerfMon), u"Building Directory List:"_qs);
    label(u"LabelTitleNum"_qs)->setText(u"0"_qs);
    m_iconBar->setJobRunning(true);
    return m_collection->startSync(Settings);
}

void TForm1::syncEnded(const Collection::SyncOutcome &outcome)
{
    showPendingProgress();
    m_iconBar->setJobRunning(false);
    // A failed database write is reported once, by showStoreFailure().
    QStringList fileErrors = outcome.run.fileErrors;
    fileErrors.removeAll(outcome.storeError);
    if (!fileErrors.isEmpty())
        messages::ShowError(fileErrors.join(u'\n'), this);

    IconIndex = 5;
    // The run may have replaced art files that composed covers were made from.
    m_carousel->ArtChanged();
    SortItems();
    // Shown until the next key or the next rebuild of the view list.
    const QString errorLog = JoinNative(AppPath, QString::fromUtf16(kSyncErrorLogName));
    if (const QString status = SyncCompleteStatus(outcome.run, errorLog); !status.isEmpty())
        m_processing->showNotice(u"Sync Complete"_qs, status);
    if (Settings.ScreenSaver) {
        TimerSlideShow.setInterval(TimerSettingsOf(Settings).slideShowIntervalMs);
        TimerSlideShow.start();
    }
    answerHandedOverSync(outcome);
    advanceStartup();
    runHandedOverSync();
}

void TForm1::showStoreFailure(const QString &error)
{
    const QString text = u"The collection could not be saved; it stays as shown until Cinevue ends. "_qs + error;
    ShowProcessing(u"ERROR: Local Database not saved"_qs, error);
    messages::ShowError(text, this);
}

void TForm1::SortItems()
{
    HasTitles = false;
    HideProcessing();
    const ViewListResult result = m_collection->viewIndex().build(Filter);
    ViewList = result.ViewList;
    LetterIndex = result.LetterIndex;
    HasTitles = result.HasTitles;

    if (ViewList.isEmpty()) {
        image(u"ImageCovers"_qs)->hide();
        if (ScreenMode != smSearchEdit)
            ScreenMode = smIconBar;
        FocusIndex = -1;
    } else {
        image(u"ImageCovers"_qs)->show();
        image(u"ImageIconBar"_qs)->show();
        image(u"ImageTitleSummary"_qs)->show();
        if (ScreenMode != smSearchEdit)
            ScreenMode = smRowA;
        FocusIndex = 0;
        UpdateDetails();
    }
    LoadCoverArt(FocusIndex);
    UpdateIcons();
}

void TForm1::UpdateDetails()
{
    m_details->UpdateDetails();
}

void TForm1::ToggleDetails(bool Show)
{
    m_details->ToggleDetails(Show);
}

void TForm1::TimerShowDetailsTimer()
{
    m_details->TimerShowDetailsTimer();
}

void TForm1::UpdateIcons()
{
    m_iconBar->UpdateIcons();
}

void TForm1::OpenSettings()
{
    m_settingsScreen->Open();
}

bool TForm1::SaveConfig(QString *error)
{
    return ::SaveConfig(Settings, AppPath, error, [this](const tTimerSettings &t) { applyTimerSettings(t); });
}

void TForm1::OpenIconMenu(int icon)
{
    m_iconBar->OpenIconMenu(icon);
}

void TForm1::ShiftCoverArt(const QString &Direction)
{
    m_carousel->ShiftCoverArt(Direction);
}

void TForm1::LoadCoverArt(qint32 Index)
{
    m_carousel->LoadCoverArt(Index);
}

// The play launcher takes over here; until then the user is told.
void TForm1::PlayClick(qint32 titleIndex)
{
    m_play->PlayClick(titleIndex);
}

void TForm1::MarkersChanged(qint32)
{
    // Composed covers are cached by their marks, so a refill recomposes
    // only the covers whose marks changed.
    if (IsCarouselMode(ScreenMode) && FocusIndex >= 0)
        LoadCoverArt(FocusIndex);
}

void TForm1::UpdateGlowEffect()
{
    glow::UpdateGlowEffect(*this);
}

void TForm1::LoadFanArt(ImageElement *target, qint32 TitleIndex)
{
    if (!target)
        return;
    // The art cache first, then the title folder (the screensaver's rule); a
    // title without a readable fan art shows the plain backdrop, never the
    // previous picture or none.
    const QString path = TitleIndex >= 0 && TitleIndex < Titles.Title.size()
                             ? ScreenSaverFanArtFile(Titles.Title.at(TitleIndex), CachePath, Settings.LocalArt)
                             : QString();
    const QImage picture = path.isEmpty() ? QImage() : QImage(path);
    if (picture.isNull())
        target->setPicture(m_images->image(u"PngMainBackground"_qs), u"PngMainBackground"_qs);
    else
        target->setPicture(picture, path);
}

void TForm1::OutofSyncTitlesReport()
{
    const ViewFilter everything = OutofSyncViewFilter(Filter);
    if (!(everything == Filter)) {
        Filter = everything;
        SortItems();
    }
    QString error;
    if (!WriteOutofSyncTitlesReport(AppPath, Titles, ViewList, &error))
        qWarning("%s", qPrintable(error));
}

void TForm1::TimerClockTimer()
{
    m_clock->UpdateClock();
}

void TForm1::TimerSlideShowTimer()
{
    m_screenSaver->Tick();
}

void TForm1::ShowProcessing(const QString &heading, const QString &status, ProcessingText headingText)
{
    m_processing->show(heading, status, headingText);
}

void TForm1::HideProcessing()
{
    m_processing->hide();
}

QString TForm1::QuickStartGuideText()
{
    return QStringList{
        u"1) Do NOT use your mouse to click icons.  Use your keyboard or MCE compatible remote control."_qs,
        u"On a Keyboard use Arrow Keys to navigate,  Enter/Return to select, and Backspace to go back."_qs,
        QString(),
        u"2) In Settings (Gear icon), add folder(s) for scanning (should match your My Movies folders)"_qs,
        QString(),
        u"3) \"Save\" your Settings"_qs,
        QString(),
        u"4) A new Sync icon will appear, run a Sync"_qs,
        QString(),
        u"For more detailed settings information, open the help page: Settings (Gear icon) > Online Help"_qs,
    }.join(u'\n');
}
