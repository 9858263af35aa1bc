/*
 * Implements PowerControl for the running system. Reboot asks the login manager over the system
 * D-Bus and turns a missing bus or an error reply into a Result error that gives the reason.
 * EndProgram leaves through the Qt event loop.
 */
#include "ui/platform/power.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

namespace {

class SystemPowerControl : public PowerControl
{
public:
    Result<> Reboot() override
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return ResultError(u"Cannot restart the computer: the system bus is not available (%1)"_qs
                                   .arg(bus.lastError().message()));
        QDBusMessage call = QDBusMessage::createMethodCall(
            u"org.freedesktop.login1"_qs, u"/org/freedesktop/login1"_qs,
            u"org.freedesktop.login1.Manager"_qs, u"Reboot"_qs);
        // Interactive: the login manager may ask for authorisation.
        call << true;
        // Blocks for up to 25 seconds, leaving room for an authorisation prompt; a timeout also
        // comes back as an error message.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return ResultError(u"Cannot restart the computer: %1"_qs.arg(
                reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()));
        return ResultOk;
    }

    void EndProgram() override { QCoreApplication::quit(); }
};

} // namespace

std::unique_ptr<PowerControl> MakeSystemPowerControl()
{
    return std::make_unique<SystemPowerControl>();
}
