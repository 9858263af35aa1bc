/*
 * Turns the time into an hours-and-minutes caption for the clock label and colours that label
 * against the backdrop the current screen mode shows: a title grid's, the fan-art view's or the
 * browser's.
 */
#include "ui/clock.h"

#include "ui/glow.h"
#include "ui/scene.h"

QString ClockText(const QString &longTimeText)
{
    // The fourth character is index 3: a one-digit hour's colon (index 1) is
    // passed over, so the text keeps hours and minutes.
    const qsizetype colon = longTimeText.indexOf(u':', 3);
    // With no colon from index 3 on, the text is empty and UpdateClock shows it so.
    return colon < 0 ? QString() : longTimeText.left(colon);
}

QString LongTimeText(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, QLocale::LongFormat);
}

Clock::Clock(ScreenHost &host)
    : ScreenComponent(host), m_label(host.scene().label(u"LabelClock"_qs)),
      m_browserBackdrop(host.scene().image(u"ImageBackground"_qs))
{
}

void Clock::UpdateClock(const QTime &now, const QLocale &locale)
{
    // With ShowClock off the label keeps its last text.
    if (!host().settings().ShowClock)
        return;
    m_label->setText(ClockText(LongTimeText(now, locale)));
}

const ImageElement *Clock::backdrop() const
{
    switch (browser().ScreenMode) {
    case smPersonTitles:
    case smBoxSetTitles:
        return m_gridBackdrop;
    case smFanArt:
    case smFanArtZoom:
    case smBoxSetFanArt:
    case smBoxSetZoom:
        return m_fanArtBackdrop;
    default:
        return m_browserBackdrop;
    }
}

void Clock::recolor()
{
    if (!host().settings().ShowClock)
        return;
    // Samples the backdrop's average colour under the label, 10 in from its edges.
    glow::ColorCaption(m_label, glow::AverageUnder(backdrop(), glow::Shrunk(m_label->surfaceGeometry(), 10)));
}
