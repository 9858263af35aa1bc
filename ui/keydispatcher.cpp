/*
 * Routes each key report through the focused field's filter, the window's common work and one
 * lookup in a table of ModeKeys indexed by screen mode; the mode is read from the shared
 * BrowserState at every key. FormKeyDown runs, in this order, the filter, beforeKey, the
 * screensaver check, dispatch, and last the details pop-up's restart on carousel modes. Every
 * mode's table is filled with setMode or setModes before keys arrive. An entry left empty makes
 * its key do nothing in that mode.
 */
#include "ui/keydispatcher.h"

#include "ui/remotekeys.h"
#include "ui/screen.h"

KeyDispatcher::KeyDispatcher(BrowserState &state) : m_state(state) {}

void KeyDispatcher::setMode(tScreenMode mode, ModeKeys keys)
{
    m_modes[mode] = std::move(keys);
}

// Copies the same table into every mode from first to last inclusive; with first above last
// nothing is set.
void KeyDispatcher::setModes(tScreenMode first, tScreenMode last, const ModeKeys &keys)
{
    for (int m = first; m <= last; ++m)
        m_modes[m] = keys;
}

void KeyDispatcher::setFieldFilter(std::function<void(quint16 &, QChar &)> filter)
{
    m_fieldFilter = std::move(filter);
}

void KeyDispatcher::FormKeyDown(quint16 &Key, QChar &KeyChar)
{
    // A key the filter handled comes out with Key 0; with KeyChar also 0 it matches no rule in
    // dispatch, but the common work around it still runs.
    if (m_fieldFilter)
        m_fieldFilter(Key, KeyChar);

    if (m_common.beforeKey)
        m_common.beforeKey();
    // Cleared before dispatch, because actions may call suppressDetails during it; a suppression
    // from the previous key does not carry over.
    m_suppressDetails = false;

    // A key that ends the screensaver does nothing else.
    if (!m_common.endScreenSaver || !m_common.endScreenSaver())
        dispatch(Key, KeyChar);

    // The mode is read again after the dispatch, so a key that left the carousel does not restart
    // the pop-up's delay.
    if (IsCarouselMode(m_state.ScreenMode) && !m_suppressDetails && m_common.detailsAfterKey)
        m_common.detailsAfterKey();
}

void KeyDispatcher::dispatch(quint16 key, QChar keyChar)
{
    // Actions may change the mode; the table of the mode at the key's arrival acts.
    const ModeKeys &keys = m_modes[m_state.ScreenMode];
    auto run = [](const std::function<void()> &action) {
        if (action)
            action();
    };

    // In modes without DetailsAfterKey this key does nothing at all.
    if (key == vk::BrowserBack) {
        if (keys.DetailsAfterKey)
            suppressDetails();
        return;
    }
    if (key == vk::Back)
        return run(keys.Backspace);
    if (key == vk::Return)
        return run(keys.Enter);
    if (key == vk::Escape)
        return run(keys.Escape);
    // Tested before the character range below, since '*' lies under '0' and would otherwise fall
    // into the virtual-key branch.
    if (keyChar == u'*')
        return run(keys.Star);
    switch (key) {
    case vk::Left: return run(keys.Left);
    case vk::Right: return run(keys.Right);
    case vk::Up: return run(keys.Up);
    case vk::Down: return run(keys.Down);
    default: break;
    }

    // Anything outside '0' to 'z' is routed by its virtual key instead, e.g. Page Up arrives as
    // key 33 with character 0 and reaches PageKeys. The range also includes the punctuation
    // between digits and letters.
    const char16_t c = keyChar.unicode();
    if (c < u'0' || c > u'z') {
        switch (key) {
        case vk::MediaNextTrack:
        case vk::MediaPrevTrack:
        case vk::Comma:
        case vk::Period:
        case vk::LBracket:
        case vk::RBracket:
            // The key itself is passed on, so one handler can tell the directions apart.
            if (keys.MediaJump)
                keys.MediaJump(key);
            return;
        case vk::MediaPlayPause:
        case vk::Play:
            return run(keys.Play);
        case vk::PageUp:
        case vk::PageDown:
        case vk::End:
        case vk::Home:
            if (keys.PageKeys)
                keys.PageKeys(key);
            return;
        default:
            return;
        }
    }
    if (keys.Character)
        keys.Character(keyChar);
}
