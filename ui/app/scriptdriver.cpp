/*
 * Runs the app through a list of scripted key presses and records the result.
 * ParseScriptArguments() turns the command line into ScriptOptions and checks every key name.
 * RunScript() points CINEVUE_HOME at the work directory and opens a headless TForm1; for each
 * name, SendScriptKey() either lets the event loop run for a wait or delivers a Qt key press and
 * release to the form. After each step WaitUntilIdle() holds until start-up, the collection, fades
 * and the update check settle. WriteScreenState() saves the window state as JSON and the scene as
 * PNG, after each key with --shot-each and always at the end.
 */
#include "ui/app/scriptdriver.h"

#include "app/collection.h"

#include "ui/app/statedump.h"
#include "ui/app/tform1.h"
#include "ui/app/updatecheck.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QSaveFile>

#include <cstdio>

namespace {

// One script key name with the Qt key code and the text its events carry; the text is empty for
// keys that type nothing.
struct NamedKey {
    const char16_t *name;
    int key;
    const char16_t *text;
};

const NamedKey kNamedKeys[] = {
    {u"Left", Qt::Key_Left, u""},
    {u"Right", Qt::Key_Right, u""},
    {u"Up", Qt::Key_Up, u""},
    {u"Down", Qt::Key_Down, u""},
    {u"Enter", Qt::Key_Return, u"\r"},
    {u"Backspace", Qt::Key_Backspace, u"\b"},
    {u"Escape", Qt::Key_Escape, u"\x1b"},
    {u"Space", Qt::Key_Space, u" "},
    {u"Play", Qt::Key_MediaPlay, u""},
    {u"Next", Qt::Key_MediaNext, u""},
    {u"Prev", Qt::Key_MediaPrevious, u""},
    {u"Comma", Qt::Key_Comma, u","},
    {u"Period", Qt::Key_Period, u"."},
    {u"LBracket", Qt::Key_BracketLeft, u"["},
    {u"RBracket", Qt::Key_BracketRight, u"]"},
    {u"PageUp", Qt::Key_PageUp, u""},
    {u"PageDown", Qt::Key_PageDown, u""},
    {u"Home", Qt::Key_Home, u""},
    {u"End", Qt::Key_End, u""},
};

// "wait:250" gives 250; a name without the prefix, a non-number or a negative value gives nothing.
std::optional<int> waitMilliseconds(const QString &name)
{
    if (!name.startsWith(u"wait:"_qs))
        return std::nullopt;
    bool ok = false;
    const int ms = name.mid(5).toInt(&ok);
    if (!ok || ms < 0)
        return std::nullopt;
    return ms;
}

// The Qt key and text of a named or single-character key.
std::optional<std::pair<int, QString>> qtKeyFor(const QString &name)
{
    // Named keys are matched exactly, so case matters: "Enter" is a named key, while "enter" is
    // rejected.
    for (const NamedKey &k : kNamedKeys)
        if (name == QStringView(k.name))
            return std::pair{k.key, QString::fromUtf16(k.text)};
    if (name.size() != 1)
        return std::nullopt;
    const QChar c = name.at(0);
    // ASCII letters of either case map to Qt's letter keys, e.g. "b" gives Qt::Key_A + 1, that is
    // Qt::Key_B, and keeps "b" as the text.
    if (c.isLetter() && c.unicode() < 128)
        return std::pair{int(Qt::Key_A + (c.toUpper().unicode() - u'A')), name};
    // Only codes 33 to 126 pass through here, e.g. "/" gives 0x2f; a space must be written as
    // "Space".
    if (c.unicode() > 32 && c.unicode() < 127) // Qt's codes of the other ASCII keys are their characters
        return std::pair{int(c.unicode()), name};
    return std::nullopt;
}

// The driver stands where the user would: it lets the window's own event
// loop run for the pause between keys, as real time would pass.
void runEventsFor(int ms)
{
    // Events are processed in slices of 1 to 20 ms until the deadline, so a wait of 0 returns at
    // once.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMin<qint64>(20, qMax<qint64>(1, deadline.remainingTime()))));
}

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    // QSaveFile writes to a temporary file that commit() renames over path, so a failed write
    // leaves no partial file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = u"Cannot write %1: %2"_qs.arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

std::optional<ScriptOptions> ParseScriptArguments(const QStringList &arguments, QString *error)
{
    ScriptOptions options;
    // --keys may be given several times. Each value is split on spaces and appended, so --keys
    // "Right wait:200 Enter" adds three keys.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == u"--keys"_qs || a == u"--out"_qs) {
            if (i + 1 >= arguments.size()) {
                *error = a + u" needs a value"_qs;
                return std::nullopt;
            }
            const QString value = arguments.at(++i);
            if (a == u"--keys"_qs)
                options.keys += value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            else
                options.outDir = value;
        } else if (a == u"--shot-each"_qs) {
            options.shotEach = true;
        } else if (a.startsWith(u"--"_qs)) {
            *error = u"Unknown option "_qs + a;
            return std::nullopt;
        } else if (options.workDir.isEmpty()) {
            options.workDir = a;
        } else {
            *error = u"Only one WORKDIR can be given"_qs;
            return std::nullopt;
        }
    }
    if (options.workDir.isEmpty()) {
        *error = u"usage: cinevue-script WORKDIR [--keys \"K ...\"] [--out DIR] [--shot-each]"_qs;
        return std::nullopt;
    }
    // Every name must be a wait or a known key, so a bad name fails here rather than partway
    // through a run.
    for (const QString &k : options.keys) {
        if (!IsValidScriptKey(k)) {
            *error = u"Unknown key "_qs + k;
            return std::nullopt;
        }
    }
    // The default output directory is script-out inside the absolute work directory; a given --out
    // is made absolute against the current directory.
    options.workDir = QDir(options.workDir).absolutePath();
    if (options.outDir.isEmpty())
        options.outDir = QDir(options.workDir).filePath(u"script-out"_qs);
    options.outDir = QDir(options.outDir).absolutePath();
    return options;
}

bool IsValidScriptKey(const QString &name)
{
    return waitMilliseconds(name).has_value() || qtKeyFor(name).has_value();
}

void WaitUntilIdle(TForm1 &form, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Pending events are processed once before the conditions are tested and once after they clear
    // or the deadline passes; reaching the deadline just ends the wait and is not reported.
    QCoreApplication::processEvents();
    while ((!form.isStartupFinished() || form.collection().isBusy() || Element::runningFades() > 0
            || form.updateCheck().isRunning())
           && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

bool SendScriptKey(TForm1 &form, const QString &name)
{
    // A wait key lets real time pass under the event loop and then still waits for idle, so
    // "wait:0" acts as a plain idle wait.
    if (const std::optional<int> ms = waitMilliseconds(name)) {
        runEventsFor(*ms);
        WaitUntilIdle(form);
        return true;
    }
    const std::optional<std::pair<int, QString>> key = qtKeyFor(name);
    if (!key)
        return false;
    // Press and release go straight to the form through sendEvent, each handled before the call
    // returns, with no modifiers.
    QKeyEvent press(QEvent::KeyPress, key->first, Qt::NoModifier, key->second);
    QApplication::sendEvent(&form, &press);
    QKeyEvent release(QEvent::KeyRelease, key->first, Qt::NoModifier, key->second);
    QApplication::sendEvent(&form, &release);
    WaitUntilIdle(form);
    return true;
}

bool WriteScreenState(TForm1 &form, const QString &outDir, const QString &suffix, QString *error)
{
    const QDir dir(outDir);
    // The JSON is written first, and on failure the PNG is not attempted. The PNG is the scene's
    // render surface, not a capture of the screen.
    const QByteArray json = QJsonDocument(WindowState(form)).toJson(QJsonDocument::Indented);
    if (!writeFile(dir.filePath(u"state"_qs + suffix + u".json"_qs), json, error))
        return false;
    const QString png = dir.filePath(u"screen"_qs + suffix + u".png"_qs);
    if (!form.scene().renderSurface().save(png, "PNG")) {
        if (error)
            *error = u"Cannot write "_qs + png;
        return false;
    }
    return true;
}

int RunScript(const ScriptOptions &options)
{
    if (!QDir().mkpath(options.workDir) || !QDir().mkpath(options.outDir)) {
        std::fprintf(stderr, "cinevue-script: cannot create %s or %s\n", qPrintable(options.workDir),
                     qPrintable(options.outDir));
        return 1;
    }
    // The variable is set before the form below is constructed, so anything the form reads from it
    // during construction sees the work directory.
    qputenv("CINEVUE_HOME", QFile::encodeName(options.workDir));
    messages::SetHeadless(true);

    TForm1 form;
    // The exit status is 2 when another instance holds the work directory, 1 for directory or
    // write failures, and 0 after the output directory is printed.
    if (form.AnotherInstance) {
        std::fprintf(stderr, "cinevue-script: Cinevue is already running on %s; it was brought to the front\n",
                     qPrintable(options.workDir));
        return 2;
    }
    form.resize(Scene::kWidth, Scene::kHeight);
    form.show();
    WaitUntilIdle(form);

    QString error;
    for (qsizetype i = 0; i < options.keys.size(); ++i) {
        // Every name was already checked by ParseScriptArguments(), so each one is a wait or a
        // known key.
        SendScriptKey(form, options.keys.at(i));
        // With --shot-each, key i is numbered i+1 and padded to three digits, so the first key
        // writes state-001.json and screen-001.png.
        if (options.shotEach
            && !WriteScreenState(form, options.outDir, u"-%1"_qs.arg(i + 1, 3, 10, QLatin1Char('0')), &error)) {
            std::fprintf(stderr, "cinevue-script: %s\n", qPrintable(error));
            return 1;
        }
    }
    // The final state has no suffix: state.json and screen.png.
    if (!WriteScreenState(form, options.outDir, QString(), &error)) {
        std::fprintf(stderr, "cinevue-script: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(options.outDir));
    return 0;
}
