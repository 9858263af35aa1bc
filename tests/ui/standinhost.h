#pragma once
// A host for screens without the window: the surface with the main layout,
// the shared browser state, a collection, the settings, the images and the
// key dispatcher, in a plain widget that turns its key events into the
// dispatcher's key reports as the window does. A test builds the screens it
// needs with add<T>() and sends real key events to the host; nothing starts
// up (no database load, no sync, no timers, no single-instance socket).
//
// The screens' requests to other screens are not connected: a test connects
// the ones it watches.

#include "app/collection.h"
#include "art/imageresources.h"
#include "model/config.h"
#include "platform/paths.h"
#include "ui/keydispatcher.h"
#include "ui/mainlayout.h"
#include "ui/remotekeys.h"
#include "ui/scene.h"
#include "ui/screen.h"

#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <vector>

class StandInHost : public QWidget, public ScreenHost
{
public:
    // `appPath`: the program folder (with its trailing separator) that the
    // configuration is saved to and the cache lies under.
    explicit StandInHost(const QString &appPath)
        : m_appPath(appPath), m_collection(appPath, ProgVersion()), m_scene(new Scene(this)), m_dispatcher(m_browser)
    {
        setFocusPolicy(Qt::StrongFocus);
        mainlayout::BuildMainLayout(*m_scene);
    }
    ~StandInHost() override
    {
        // Screens point to the surface's elements.
        m_screens.clear();
    }

    // Builds a screen on the surface and registers its keys.
    template<class T, class... Args> T &add(Args &&...args)
    {
        auto screen = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T &added = *screen;
        m_screens.push_back(std::move(screen));
        added.registerKeys(m_dispatcher);
        return added;
    }

    // The collection as a load would leave it, `list` in display order.
    void setTitles(const QList<tTitle> &list)
    {
        tTitles titles;
        titles.Title = list;
        m_collection.setTitles(titles, false);
        m_browser.ViewList.clear();
        for (qint32 i = 0; i < list.size(); ++i)
            m_browser.ViewList.append(i);
        m_browser.HasTitles = !list.isEmpty();
        m_browser.FocusIndex = list.isEmpty() ? -1 : 0;
        m_browser.FocusTitle = list.isEmpty() ? -1 : 0;
    }

    LabelElement *label(const QString &name) const { return m_scene->label(name); }
    ImageElement *image(const QString &name) const { return m_scene->image(name); }

    // ---- ScreenHost
    BrowserState &browser() override { return m_browser; }
    Collection &collection() override { return m_collection; }
    tSettings &settings() override { return m_settings; }
    tSettings &settingsBackup() override { return m_settingsBackup; }
    bool SaveConfig(QString *error) override { return ::SaveConfig(m_settings, m_appPath, error); }
    Scene &scene() const override { return *m_scene; }
    ImageResources &images() const override { return m_images; }
    KeyDispatcher &dispatcher() override { return m_dispatcher; }
    QWidget *window() override { return this; }
    using QWidget::window;
    QString appPath() const override { return m_appPath; }
    QString cachePath() const override { return ::CachePath(m_appPath); }
    void LoadFanArt(ImageElement *target, qint32 titleIndex) override
    {
        // No art files here: every title shows the plain backdrop, under the
        // title's ID so that a test can tell which title was asked for.
        if (target)
            target->setPicture(m_images.image(u"PngMainBackground"_qs),
                               titleIndex < 0 ? u"PngMainBackground"_qs
                                              : m_collection.titles().Title.value(titleIndex).ID);
    }
    void RecolorScreens() override
    {
        for (const std::unique_ptr<ScreenComponent> &screen : m_screens)
            screen->recolor();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        for (KeyReport report : KeyReportsFor(*event))
            m_dispatcher.FormKeyDown(report.Key, report.KeyChar);
        event->accept();
    }

private:
    QString m_appPath;
    Collection m_collection;
    tSettings m_settings;
    tSettings m_settingsBackup;
    BrowserState m_browser;
    mutable ImageResources m_images;
    Scene *m_scene;
    KeyDispatcher m_dispatcher;
    std::vector<std::unique_ptr<ScreenComponent>> m_screens;
};
