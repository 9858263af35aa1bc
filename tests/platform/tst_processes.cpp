// Starting outside programs: missing files, failed starts, waiting, and the
// split of the argument text.

#include "platform/processes.h"
#include "platform/processwatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Every slot starts real programs with RunProgram. Passing true as the third argument waits for
// the end, and passing false returns while the program still runs.
class TestProcesses : public QObject
{
    Q_OBJECT

private slots:
    void waitsAndPassesArguments_data();
    void waitsAndPassesArguments();
    void missingProgram();
    void detachedStartReturnsAtOnce();
    void watchTellsWhenDetachedProgramsEnd();
    void watchOfProgramGoneAlready();
};

void TestProcesses::waitsAndPassesArguments_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("written");
    // The argument text starts with a blank and is split like a shell command line. The
    // double-quoted script reaches sh as one argument, and inside it the single-quoted 'x  y'
    // keeps both blanks, so the written bytes show how the split went.
    QTest::newRow("plain words") << u" -c \"printf %s-%s a b > out\""_qs << QByteArray("a-b");
    QTest::newRow("quoted argument with blanks") << u" -c \"printf %s 'x  y' > out\""_qs << QByteArray("x  y");
}

void TestProcesses::waitsAndPassesArguments()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    // The script writes to a relative name, so the temporary folder is made current only for the
    // run and restored before any check can return early.
    QDir::setCurrent(dir.path());
    const RunProgramResult r = RunProgram(u"/bin/sh"_qs, arguments, true, true);
    QDir::setCurrent(cwd);
    QVERIFY(r.started);
    QVERIFY(!r.missing);
    QCOMPARE(r.exitCode, 0);
    // A program that started and ended with code 0 produces no messages.
    QVERIFY(r.messages().isEmpty());
    QFile out(dir.filePath(u"out"_qs));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), written);
}

void TestProcesses::missingProgram()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"nothing-here"_qs);
    // A path that does not exist is reported as missing and never started. Two messages follow:
    // one naming the program, and one with program and argument text joined as given. The leading
    // blank of " /x" supplies the single space in "…nothing-here /x".
    const RunProgramResult r = RunProgram(path, u" /x"_qs, true, false);
    QVERIFY(r.missing);
    QVERIFY(!r.started);
    QCOMPARE(r.messages(), (QStringList{u"Program \""_qs + path + u"\" is missing."_qs,
                                        u"Unable to run "_qs + path + u" /x"_qs}));
}

void TestProcesses::detachedStartReturnsAtOnce()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"done"_qs);
    const RunProgramResult r = RunProgram(u"/bin/sh"_qs, u" -c \"sleep 1; touch '%1'\""_qs.arg(marker), false, false);
    QVERIFY(r.started);
    // The shell sleeps a second before touching the marker, so finding it absent shows RunProgram
    // did not wait. The long timeout then allows up to ten seconds for it to appear.
    QVERIFY(!QFile::exists(marker)); // still running beside us
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
}

// A program started without waiting is not our child (it runs in a session
// of its own), yet its end is seen, and each end once.
void TestProcesses::watchTellsWhenDetachedProgramsEnd()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"release"_qs);
    // The first ends once the marker exists, the second when it is killed.
    const RunProgramResult first =
        RunProgram(u"/bin/sh"_qs, u" -c \"while [ ! -e '%1' ]; do sleep 0.05; done\""_qs.arg(marker), false, false);
    const RunProgramResult second = RunProgram(u"/bin/sleep"_qs, u" 60"_qs, false, false);
    QVERIFY(first.started && first.pid > 0);
    QVERIFY(second.started && second.pid > 0);

    ProcessWatch watch;
    QSignalSpy ended(&watch, &ProcessWatch::ended);
    watch.watch(first.pid);
    watch.watch(second.pid);
    watch.watch(second.pid); // twice: still one watch
    QCOMPARE(watch.running(), 2);
    // Neither program can end yet: the first loops until the marker exists and the second sleeps
    // 60 seconds. So no ended signal may arrive within 200 ms.
    QTest::qWait(200);
    QCOMPARE(ended.size(), 0);

    // Creating the marker lets the first loop finish within one 0.05 s sleep.
    QFile(marker).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
    // The first argument of ended is the pid that finished, here the first program's.
    QCOMPARE(ended.at(0).at(0).toLongLong(), first.pid);
    QCOMPARE(watch.running(), 1);

    ::kill(pid_t(second.pid), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 10000);
    QCOMPARE(ended.at(1).at(0).toLongLong(), second.pid);
    QCOMPARE(watch.running(), 0);
}

void TestProcesses::watchOfProgramGoneAlready()
{
    const RunProgramResult r = RunProgram(u"/bin/true"_qs, QString(), false, false);
    QVERIFY(r.started);
    // Wait until it has ended (its new parent may never collect it).
    const auto ended = [pid = r.pid] {
        QFile stat(u"/proc/%1/stat"_qs.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // /proc/<pid>/stat reads "pid (name) state …", and the name itself may contain
        // parentheses. The state letter is therefore taken two bytes after the last ')'. "Z" marks
        // a process that ended but was not collected, and an unreadable file means it is gone
        // entirely.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
    ProcessWatch watch;
    QSignalSpy spy(&watch, &ProcessWatch::ended);
    // Watching a pid that has already ended must still yield exactly one ended signal and leave
    // nothing counted as running.
    watch.watch(r.pid);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 5000);
    QCOMPARE(watch.running(), 0);
}

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
