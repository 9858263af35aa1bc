// cinevue-play's rules without mpv: what a PowerDVD command line asks for,
// which disc or file it resolves to (folders, images, the virtual drive),
// what mpv is given, and when a title counts as watched. Disc images are
// built here byte by byte: just the headers that tell a disc's kind.

#include "platform/discimage.h"
#include "platform/virtualdrive.h"
#include "play/playrequest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// Each test slot has a matching _data slot, and QTest feeds it that slot's rows one at a time, so
// a new case is one more row. Q_DECLARE_METATYPE lets tPlayRequest be a column value in those
// tables. Disc and folder cases run inside a QTemporaryDir. resolve() builds a fixed set of
// folders, one file and three images there, plus a registry file that AttachImage fills before
// ParsePlayRequest and ResolvePlaybackSource run, in that order. The remaining slots call
// MpvArguments, ValidScreenGeometry and PlaybackProgress directly with hand-written inputs.
Q_DECLARE_METATYPE(tPlayRequest)

namespace {

// Every offset below counts in 2048-byte logical sectors; each image is 20 sectors long, so sector
// 16 and the root folder at sector 18 fit with room to spare.
constexpr qsizetype kSector = 2048;

// Writes v twice, as ISO 9660 stores numbers: little-endian in bytes at..at+3, then big-endian in
// at+4..at+7. For v = 18 that gives 12 00 00 00 00 00 00 12 in hex.
void putBothEndian32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = char((v >> (8 * i)) & 0xFF);
        b[at + 7 - i] = char((v >> (8 * i)) & 0xFF);
    }
}

// Fills one folder record whose data is a single sector at `extent`, at the ISO 9660 offsets:
// extent at 2, data length at 10, flags at 25, name length at 32 and the name from 33.
void putDirectoryRecord(QByteArray &b, qsizetype at, quint32 extent, const QByteArray &name)
{
    // A record's length must be even, so a pad byte follows a name of even length: a 1-byte name
    // gives 33 + 1 = 34, and the 8-byte AUDIO_TS gives 33 + 8 + 1 = 42.
    const int length = 33 + int(name.size()) + (name.size() % 2 == 0 ? 1 : 0);
    // isoImage reads this length byte back to step to the next record.
    b[at] = char(length);
    putBothEndian32(b, at + 2, extent);
    putBothEndian32(b, at + 10, quint32(kSector));
    b[at + 25] = 0x02; // a folder
    b[at + 32] = char(name.size());
    std::memcpy(b.data() + at + 33, name.constData(), size_t(name.size()));
}

// An ISO 9660 image whose root holds `folders`.
QByteArray isoImage(const QByteArray &volume, const QList<QByteArray> &folders)
{
    // Sectors 0 to 15 stay zero; volume descriptors are looked for from sector 16 on.
    QByteArray b(20 * kSector, '\0');
    // Primary volume descriptor: type 1, the CD001 identifier and version 1.
    const qsizetype pvd = 16 * kSector;
    b[pvd] = 1;
    std::memcpy(b.data() + pvd + 1, "CD001", 5);
    b[pvd + 6] = 1;
    // The label is padded with spaces to its 32-byte field; only 32 bytes are copied, so a longer
    // name is cut.
    const QByteArray label = volume.leftJustified(32, ' ');
    std::memcpy(b.data() + pvd + 40, label.constData(), 32);
    // The root folder record sits at byte 156 of the descriptor and points at sector 18.
    putDirectoryRecord(b, pvd + 156, 18, QByteArray(1, '\0'));
    // Sector 17 holds the set terminator (type 255), which ends the descriptor list.
    const qsizetype end = 17 * kSector;
    b[end] = char(255);
    std::memcpy(b.data() + end + 1, "CD001", 5);
    qsizetype at = 18 * kSector;
    // The root listing starts with the records for itself and its parent (names 0x00 and 0x01),
    // then one record per given folder. All of them point at the zero-filled sector 19, so each
    // folder looks empty.
    for (const QByteArray &name : QList<QByteArray>{QByteArray(1, '\0'), QByteArray(1, '\1')} + folders) {
        putDirectoryRecord(b, at, 19, name);
        // Steps ahead by the length just written into the record's first byte.
        at += uchar(b.at(at));
    }
    return b;
}

// A UDF-only image: just the volume recognition sequence.
QByteArray udfImage(const char *nsr)
{
    // Only sectors 16 to 18 get content: BEA01, the given NSR identifier, then TEA01, each with
    // type byte 0 and version 1 at byte 6. With no ISO descriptor present, the kind can come only
    // from the NSR identifier; the rows expect NSR03 to mean Blu-ray and NSR02 DVD.
    QByteArray b(20 * kSector, '\0');
    const char *ids[] = {"BEA01", nsr, "TEA01"};
    for (int i = 0; i < 3; ++i) {
        b[(16 + i) * kSector + 6] = 1;
        std::memcpy(b.data() + (16 + i) * kSector + 1, ids[i], 5);
    }
    return b;
}

// Missing parent folders are created first; a failed open fails the current test through QVERIFY.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestPlayRequest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void inspectImage_data();
    void inspectImage();
    void resolve_data();
    void resolve();
    void mpvArguments_data();
    void mpvArguments();
    void screenGeometry_data();
    void screenGeometry();
    void watchedRule_data();
    void watchedRule();
};

// Rows for ParsePlayRequest: the arguments as the process receives them, whether parsing succeeds,
// and the request expected when it does. A tPlayRequest lists the form, the path, the disc kind,
// the drive letter, the program named after /LaunchProgram, and the trailing options.
void TestPlayRequest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<tPlayRequest>("request");

    using F = tPlayRequest::Form;
    QTest::newRow("path") << QStringList{u"/m/Alien (1979)"_qs, u"/LaunchProgram"_qs, u"PowerDVDCinema"_qs,
                                         u"/fullscreen_mode_on"_qs}
                          << true
                          << tPlayRequest{F::Path, u"/m/Alien (1979)"_qs, {}, {}, u"PowerDVDCinema"_qs,
                                          {u"/fullscreen_mode_on"_qs}};
    // A first argument that starts with a dash is still taken as the path, not as an option.
    QTest::newRow("path that looks like an option")
        << QStringList{u"-rf"_qs, u"/LaunchProgram"_qs, u"PowerDVD"_qs} << true
        << tPlayRequest{F::Path, u"-rf"_qs, {}, {}, u"PowerDVD"_qs, {}};
    QTest::newRow("AutoPlay, DVD") << QStringList{u"AUTOPLAY"_qs, u"DVD"_qs, u"V:\\"_qs, u"/LaunchProgram"_qs,
                                                  u"PowerDVD"_qs}
                                   << true << tPlayRequest{F::AutoPlay, {}, u"DVD"_qs, u"V"_qs, u"PowerDVD"_qs, {}};
    // With only a drive between AUTOPLAY and /LaunchProgram, the kind stays empty rather than
    // taking the drive's place.
    QTest::newRow("AutoPlay, empty kind")
        << QStringList{u"AUTOPLAY"_qs, u"v:\\"_qs, u"/LaunchProgram"_qs, u"PowerCinema"_qs, u"/a"_qs, u"/b"_qs}
        << true << tPlayRequest{F::AutoPlay, {}, {}, u"v"_qs, u"PowerCinema"_qs, {u"/a"_qs, u"/b"_qs}};
    // /LaunchProgram as the very first argument, with no path and no AUTOPLAY, asks for the
    // virtual drive.
    QTest::newRow("virtual drive") << QStringList{u"/LaunchProgram"_qs, u"PowerDVDCinema"_qs, u"/fullscreen_mode_on"_qs}
                                   << true
                                   << tPlayRequest{F::Drive, {}, {}, {}, u"PowerDVDCinema"_qs, {u"/fullscreen_mode_on"_qs}};
    // Failing rows carry a default tPlayRequest only to fill the column; parse() never compares
    // it.
    QTest::newRow("nothing") << QStringList() << false << tPlayRequest();
    QTest::newRow("AutoPlay without drive") << QStringList{u"AUTOPLAY"_qs} << false << tPlayRequest();
    // A kind followed directly by /LaunchProgram leaves no drive, which is an error rather than an
    // empty drive.
    QTest::newRow("AutoPlay, kind without drive") << QStringList{u"AUTOPLAY"_qs, u"BR"_qs, u"/LaunchProgram"_qs}
                                                  << false << tPlayRequest();
}

// Success is checked both ways: a request must come with an empty error, and a failure with a
// non-empty one.
void TestPlayRequest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(tPlayRequest, request);
    const tPlayRequestResult result = ParsePlayRequest(arguments);
    QCOMPARE(result.Request.has_value(), ok);
    QCOMPARE(result.Error.isEmpty(), ok);
    if (ok)
        QCOMPARE(*result.Request, request);
}

// Rows for InspectDiscImage: the raw file bytes, the expected tDiscKind as an int, and the
// expected volume label.
void TestPlayRequest::inspectImage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");

    // An ISO root holding VIDEO_TS means DVD and one holding BDMV means Blu-ray; the folders stay
    // in the order given, not sorted.
    QTest::newRow("DVD image") << isoImage("ALIEN", {"AUDIO_TS", "VIDEO_TS"}) << int(tDiscKind::DVD) << u"ALIEN"_qs;
    QTest::newRow("Blu-ray image with ISO names") << isoImage("HEAT_1995", {"BDMV", "CERTIFICATE"})
                                                  << int(tDiscKind::Bluray) << u"HEAT_1995"_qs;
    // A readable ISO with neither folder is Unknown but still yields its label.
    QTest::newRow("data disc") << isoImage("BACKUP", {"PHOTOS"}) << int(tDiscKind::Unknown) << u"BACKUP"_qs;
    // A UDF-only image carries no ISO label, so the label is empty.
    QTest::newRow("UDF 2.x only: Blu-ray") << udfImage("NSR03") << int(tDiscKind::Bluray) << QString();
    QTest::newRow("UDF 1.02 only: DVD") << udfImage("NSR02") << int(tDiscKind::DVD) << QString();
    // The 100000 bytes reach past sector 16 but hold no identifier. The next row's 5-byte file
    // ends long before sector 16 and must still give Unknown.
    QTest::newRow("no image") << QByteArray(100000, 'x') << int(tDiscKind::Unknown) << QString();
    QTest::newRow("short file") << QByteArray("CD001") << int(tDiscKind::Unknown) << QString();
    // Byte 2 of the root record is the lowest byte of its little-endian extent, so 18 becomes 0x7F
    // = 127, far past the 20-sector file; the big-endian copy still says 18. The label lies before
    // that record, so it is still expected.
    QByteArray broken = isoImage("BROKEN", {"VIDEO_TS"});
    broken[16 * kSector + 156 + 2] = char(0x7F); // root folder far beyond the end
    QTest::newRow("root folder outside the file") << broken << int(tDiscKind::Unknown) << u"BROKEN"_qs;
}

// Each row writes its bytes to disc.iso in a fresh temporary folder, which is removed when dir
// goes out of scope.
void TestPlayRequest::inspectImage()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QString, label);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"disc.iso"_qs);
    write(path, content);
    const tDiscImageInfo info = InspectDiscImage(path);
    QCOMPARE(int(info.Kind), kind);
    QCOMPARE(info.VolumeLabel, label);
}

// Each row gives a command line, an optional image to mount, and either the expected kind, Media,
// Name and Loc or a piece of the expected error text. Error rows fill the other columns with
// values that resolve() never reads.
void TestPlayRequest::resolve_data()
{
    // Paths below the scratch folder are written with "@/"; "mount" attaches
    // an image to V first ("letter=name").
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("loc");
    QTest::addColumn<QString>("error");

    // Every row ends with /LaunchProgram PowerDVDCinema; rows made of lp alone use the
    // virtual-drive form.
    const QStringList lp{u"/LaunchProgram"_qs, u"PowerDVDCinema"_qs};
    const int dvd = int(tDiscKind::DVD);
    const int bd = int(tDiscKind::Bluray);
    const int file = int(tDiscKind::Unknown);
    QTest::newRow("DVD folder") << QStringList{u"@/Alien"_qs} + lp << QString() << dvd << u"@/Alien"_qs
                                << u"Alien"_qs << u"@/Alien"_qs << QString();
    // Naming VIDEO_TS itself keeps that path as Media, but the name comes from the folder above
    // it.
    QTest::newRow("VIDEO_TS itself") << QStringList{u"@/Alien/VIDEO_TS"_qs} + lp << QString() << dvd
                                     << u"@/Alien/VIDEO_TS"_qs << u"Alien"_qs << u"@/Alien/VIDEO_TS"_qs << QString();
    // Up holds video_ts in lower case (see resolve()), and that still counts as a DVD.
    QTest::newRow("lower-case video_ts") << QStringList{u"@/Up"_qs} + lp << QString() << dvd << u"@/Up"_qs << u"Up"_qs
                                         << u"@/Up"_qs << QString();
    QTest::newRow("Blu-ray folder") << QStringList{u"@/Heat"_qs} + lp << QString() << bd << u"@/Heat"_qs
                                    << u"Heat"_qs << u"@/Heat"_qs << QString();
    // Naming BDMV instead moves Media up to Heat, while Loc keeps the path as given.
    QTest::newRow("BDMV itself: the disc is its parent") << QStringList{u"@/Heat/BDMV"_qs} + lp << QString() << bd
                                                        << u"@/Heat"_qs << u"Heat"_qs << u"@/Heat/BDMV"_qs
                                                        << QString();
    // Both holds VIDEO_TS and BDMV, and Blu-ray is chosen.
    QTest::newRow("both: Blu-ray") << QStringList{u"@/Both"_qs} + lp << QString() << bd << u"@/Both"_qs << u"Both"_qs
                                   << u"@/Both"_qs << QString();
    // A plain file has kind Unknown and is named after its file name without the extension; the
    // leading dash and the ampersand pass through unchanged.
    QTest::newRow("MKV file") << QStringList{u"@/Files/-Heat & Co.mkv"_qs} + lp << QString() << file
                              << u"@/Files/-Heat & Co.mkv"_qs << u"-Heat & Co"_qs << u"@/Files/-Heat & Co.mkv"_qs
                              << QString();
    // An image given as a path is inspected: alien.iso has VIDEO_TS in its ISO root, so it is a
    // DVD.
    QTest::newRow("ISO given as a path") << QStringList{u"@/Images/alien.iso"_qs} + lp << QString() << dvd
                                         << u"@/Images/alien.iso"_qs << u"alien"_qs << u"@/Images/alien.iso"_qs
                                         << QString();
    QTest::newRow("folder without a disc") << QStringList{u"@/Empty"_qs} + lp << QString() << file << QString()
                                           << QString() << QString() << u"holds no VIDEO_TS or BDMV"_qs;
    QTest::newRow("missing") << QStringList{u"@/Nothing"_qs} + lp << QString() << file << QString() << QString()
                             << QString() << u"does not exist"_qs;
    // heat.iso is a UDF NSR03 image that inspection calls Blu-ray, yet the DVD kind from the
    // command line is kept.
    QTest::newRow("AutoPlay DVD") << QStringList{u"AUTOPLAY"_qs, u"DVD"_qs, u"V:\\"_qs} + lp << u"V=heat.iso"_qs
                                  << dvd << u"@/Images/heat.iso"_qs << u"heat"_qs << u"@/Images/heat.iso"_qs
                                  << QString();
    // The reverse case: the DVD image alien.iso plays as Blu-ray because BR was asked for, and the
    // lower-case drive v still finds V.
    QTest::newRow("AutoPlay BR: the kind wins") << QStringList{u"AUTOPLAY"_qs, u"BR"_qs, u"v:\\"_qs} + lp
                                                << u"V=alien.iso"_qs << bd << u"@/Images/alien.iso"_qs << u"alien"_qs
                                                << u"@/Images/alien.iso"_qs << QString();
    // With no kind given, the image's own kind is used: NSR03 gives Blu-ray.
    QTest::newRow("AutoPlay, no kind: guessed") << QStringList{u"AUTOPLAY"_qs, u"V:\\"_qs} + lp << u"V=heat.iso"_qs
                                                << bd << u"@/Images/heat.iso"_qs << u"heat"_qs
                                                << u"@/Images/heat.iso"_qs << QString();
    // data.iso holds no disc folder, so it is played as a file.
    QTest::newRow("AutoPlay, no kind, no disc image: a file")
        << QStringList{u"AUTOPLAY"_qs, u"V:\\"_qs} + lp << u"V=data.iso"_qs << file << u"@/Images/data.iso"_qs
        << u"data"_qs << u"@/Images/data.iso"_qs << QString();
    QTest::newRow("AutoPlay, empty drive") << QStringList{u"AUTOPLAY"_qs, u"DVD"_qs, u"V:\\"_qs} + lp << QString()
                                           << file << QString() << QString() << QString() << u"No disc in drive"_qs;
    QTest::newRow("AutoPlay, unknown drive") << QStringList{u"AUTOPLAY"_qs, u"DVD"_qs, u"Q:\\"_qs} + lp
                                             << u"V=heat.iso"_qs << file << QString() << QString() << QString()
                                             << u"There is no drive Q:"_qs;
    // The image attached to W is found although the command line names no drive.
    QTest::newRow("virtual drive") << lp << u"W=alien.iso"_qs << dvd << u"@/Images/alien.iso"_qs << u"alien"_qs
                                   << u"@/Images/alien.iso"_qs << QString();
    QTest::newRow("virtual drive, nothing mounted") << lp << QString() << file << QString() << QString() << QString()
                                                    << u"No disc in the virtual drive"_qs;
}

// Builds the same scratch layout for every row, mounts the row's image if it has one, then parses
// and resolves.
void TestPlayRequest::resolve()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mount);
    QFETCH(int, kind);
    QFETCH(QString, media);
    QFETCH(QString, name);
    QFETCH(QString, loc);
    QFETCH(QString, error);

    QTemporaryDir root;
    const QString base = root.path();
    // Empty/JUNK makes Empty an existing folder with no disc folder in it.
    for (const char *folder : {"Alien/VIDEO_TS", "Up/video_ts", "Heat/BDMV", "Both/VIDEO_TS", "Both/BDMV", "Empty/JUNK"})
        QVERIFY(QDir().mkpath(base + u'/' + QString::fromLatin1(folder)));
    write(base + u"/Files/-Heat & Co.mkv"_qs, "mkv");
    // The three images give one of each inspected kind: an ISO DVD, a UDF Blu-ray and an ISO data
    // disc.
    write(base + u"/Images/alien.iso"_qs, isoImage("ALIEN", {"VIDEO_TS"}));
    write(base + u"/Images/heat.iso"_qs, udfImage("NSR03"));
    write(base + u"/Images/data.iso"_qs, isoImage("DATA", {"DOCS"}));
    // The registry file sits in the scratch folder, which is new for each row, so no mount carries
    // over between rows.
    FileRegistryStore store(base + u"/Registry.ini"_qs);
    if (!mount.isEmpty())
        QVERIFY(AttachImage(store, mount.at(0), base + u"/Images/"_qs + mount.mid(2)));

    // text is taken by value, so replace works on a copy; the same expansion is applied below to
    // the expected Media and Loc.
    const auto expand = [&](QString text) { return text.replace(u"@/"_qs, base + u'/'); };
    QStringList expanded;
    for (const QString &a : arguments)
        expanded << expand(a);
    const tPlayRequestResult parsed = ParsePlayRequest(expanded);
    // Every row here parses; the failures under test come from resolving.
    QVERIFY(parsed.Request);
    const tPlaybackSourceResult result = ResolvePlaybackSource(*parsed.Request, store);
    if (!error.isEmpty()) {
        QVERIFY(!result.Source);
        // Errors are matched by substring, so the message may carry a path or drive around the
        // expected words.
        QVERIFY2(result.Error.contains(error), qPrintable(result.Error));
        return;
    }
    QVERIFY2(result.Source, qPrintable(result.Error));
    QCOMPARE(int(result.Source->Kind), kind);
    QCOMPARE(result.Source->Media, expand(media));
    QCOMPARE(result.Source->Name, name);
    QCOMPARE(result.Source->Loc, expand(loc));
}

// Rows for MpvArguments: the source's kind, media and name, whether a display is present, the
// screen geometry from Cinevue, and the exact argument list expected, in order.
void TestPlayRequest::mpvArguments_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("expected");

    // These four come from tMpvSettings and appear in every row, right after the title.
    const QStringList common{u"--input-conf=/t/input.conf"_qs, u"--input-ipc-server=/t/mpv.sock"_qs,
                             u"--watch-later-directory=/home/Cache/watch_later"_qs, u"--save-position-on-quit"_qs};
    // Without a window manager only the geometry makes the window cover the
    // screen: the screen Cinevue names, else the whole default screen.
    const QStringList screen{u"--fullscreen"_qs, u"--force-window=yes"_qs, u"--geometry=100%x100%+0+0"_qs};
    // With no display, output goes to the null drivers and no window options are given, even when
    // a screen geometry is set.
    const QStringList headless{u"--vo=null"_qs, u"--ao=null"_qs};
    QTest::newRow("DVD folder on a display")
        << int(tDiscKind::DVD) << u"/m/Alien"_qs << u"Alien"_qs << true << QString()
        << QStringList{u"--pause"_qs, u"--title=Alien - Cinevue Player (PowerDVD)"_qs} + common + screen
               + QStringList{u"--dvd-device=/m/Alien"_qs, u"--"_qs, u"dvd://"_qs};
    // A geometry from Cinevue replaces the 100%x100%+0+0 default.
    QTest::newRow("MKV on Cinevue's second screen")
        << int(tDiscKind::Unknown) << u"/m/up.mkv"_qs << u"up"_qs << true << u"3840x2160+1920+0"_qs
        << QStringList{u"--pause"_qs, u"--title=up - Cinevue Player (PowerDVD)"_qs} + common
               + QStringList{u"--fullscreen"_qs, u"--force-window=yes"_qs, u"--geometry=3840x2160+1920+0"_qs,
                             u"--"_qs, u"/m/up.mkv"_qs};
    QTest::newRow("Blu-ray image headless")
        << int(tDiscKind::Bluray) << u"/i/heat.iso"_qs << u"heat"_qs << false << u"1920x1080+0+0"_qs
        << QStringList{u"--pause"_qs, u"--title=heat - Cinevue Player (PowerDVD)"_qs} + common + headless
               + QStringList{u"--bluray-device=/i/heat.iso"_qs, u"--"_qs, u"bd://"_qs};
    // Each $ in the title is doubled, so mpv's property expansion shows it literally instead of
    // expanding ${path}; the target always follows the -- separator.
    QTest::newRow("file named like an option, title with $")
        << int(tDiscKind::Unknown) << u"/m/--help.mkv"_qs << u"Cost $5 ${path}"_qs << false << QString()
        << QStringList{u"--pause"_qs, u"--title=Cost $$5 $${path} - Cinevue Player (PowerDVD)"_qs} + common
               + headless + QStringList{u"--"_qs, u"/m/--help.mkv"_qs};
}

// The source's Loc is set to /loc, which appears in none of the expected lists.
void TestPlayRequest::mpvArguments()
{
    QFETCH(int, kind);
    QFETCH(QString, media);
    QFETCH(QString, name);
    QFETCH(bool, display);
    QFETCH(QString, screen);
    QFETCH(QStringList, expected);
    tPlaybackSource source{u"/loc"_qs, name, tDiscKind(kind), media};
    // In order: display present, watch-later folder, input configuration, IPC socket, screen
    // geometry.
    tMpvSettings settings{display, u"/home/Cache/watch_later"_qs, u"/t/input.conf"_qs, u"/t/mpv.sock"_qs, screen};
    QCOMPARE(MpvArguments(source, settings), expected);
}

// ValidScreenGeometry returns the text unchanged when it is a full WIDTHxHEIGHT+X+Y geometry, and
// an empty string otherwise.
void TestPlayRequest::screenGeometry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first screen") << u"1920x1080+0+0"_qs << u"1920x1080+0+0"_qs;
    // Offsets may be negative, as for a screen to the left of the first one.
    QTest::newRow("screen left of the first") << u"1280x720-1280+0"_qs << u"1280x720-1280+0"_qs;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no position") << u"1920x1080"_qs << QString();
    // Trailing text rejects the whole value rather than being cut off.
    QTest::newRow("an option smuggled in") << u"1920x1080+0+0 --script=/tmp/x.lua"_qs << QString();
    // A size as small as 1x1 is refused.
    QTest::newRow("too small to see") << u"1x1+0+0"_qs << QString();
    QTest::newRow("not numbers") << u"axb+c+d"_qs << QString();
}

void TestPlayRequest::screenGeometry()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ValidScreenGeometry(text), expected);
}

// Each row feeds mpv JSON IPC messages to one PlaybackProgress in order. It lists by index the
// messages for which update() returned true, and says whether playback failed.
void TestPlayRequest::watchedRule_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QList<int>>("watchedAt"); // the messages that made it count as watched
    QTest::addColumn<bool>("failed");

    // percent-pos changes; "null" stands for no position yet.
    const auto percent = [](const char *value) {
        return u"{\"event\":\"property-change\",\"id\":1,\"name\":\"percent-pos\",\"data\":%1}"_qs.arg(
            QString::fromLatin1(value));
    };
    // chapter and chapters changes; chapter counts from 0.
    const auto chapter = [](const char *name, int value) {
        return u"{\"event\":\"property-change\",\"id\":2,\"name\":\"%1\",\"data\":%2}"_qs.arg(QString::fromLatin1(name))
            .arg(value);
    };
    // end-file events; each carries a file_error text, but error() must report it only when the
    // reason is error.
    const auto endFile = [](const char *reason) {
        return u"{\"event\":\"end-file\",\"reason\":\"%1\",\"file_error\":\"unrecognized file format\"}"_qs.arg(
            QString::fromLatin1(reason));
    };
    // The threshold is 90 %: 89.9 stays unwatched and 90 counts.
    QTest::newRow("below 90 %") << QStringList{percent("50"), percent("89.9")} << QList<int>() << false;
    QTest::newRow("90 % of the length") << QStringList{percent("50"), percent("90")} << QList<int>{1} << false;
    // Reaching the end counts at any position, here after only 12 %.
    QTest::newRow("end of the file") << QStringList{percent("12"), endFile("eof")} << QList<int>{1} << false;
    QTest::newRow("stopped by the user") << QStringList{percent("40"), endFile("quit")} << QList<int>() << false;
    // With 5 chapters, chapter 4 is the last: 3 does not count, while 4 does, at message 2.
    QTest::newRow("last chapter") << QStringList{chapter("chapters", 5), chapter("chapter", 3), chapter("chapter", 4)}
                                  << QList<int>{2} << false;
    // Order does not matter: the last chapter is recognised once the chapter count arrives.
    QTest::newRow("chapter count after the chapter")
        << QStringList{chapter("chapter", 4), chapter("chapters", 5)} << QList<int>{1} << false;
    // A single chapter is both first and last, so it proves nothing.
    QTest::newRow("one chapter says nothing") << QStringList{chapter("chapters", 1), chapter("chapter", 0)}
                                              << QList<int>() << false;
    QTest::newRow("eof-reached")
        << QStringList{u"{\"event\":\"property-change\",\"name\":\"eof-reached\",\"data\":true}"_qs} << QList<int>{0}
        << false;
    QTest::newRow("no position yet") << QStringList{percent("null")} << QList<int>() << false;
    // update() returns true only on the first message that makes the title watched; 99 % and the
    // later eof add nothing.
    QTest::newRow("reported once") << QStringList{percent("95"), percent("99"), endFile("eof")} << QList<int>{0}
                                   << false;
    // end-file with reason error marks failure and keeps file_error as the error text, without
    // counting as watched.
    QTest::newRow("cannot play") << QStringList{endFile("error")} << QList<int>() << true;
    // Command replies and other events are ignored.
    QTest::newRow("other messages") << QStringList{u"{\"request_id\":0,\"error\":\"success\"}"_qs,
                                                   u"{\"event\":\"playback-restart\"}"_qs}
                                    << QList<int>() << false;
}

// Each message is parsed as JSON first, so a row with broken JSON fails there and not inside
// PlaybackProgress.
void TestPlayRequest::watchedRule()
{
    QFETCH(QStringList, messages);
    QFETCH(QList<int>, watchedAt);
    QFETCH(bool, failed);
    PlaybackProgress progress;
    QList<int> at;
    for (int i = 0; i < messages.size(); ++i) {
        const QJsonDocument doc = QJsonDocument::fromJson(messages.at(i).toUtf8());
        QVERIFY2(doc.isObject(), qPrintable(messages.at(i)));
        if (progress.update(doc.object()))
            at.append(i);
    }
    QCOMPARE(at, watchedAt);
    // watched() must stay true after the message that set it, and stay false when no message did.
    QCOMPARE(progress.watched(), !watchedAt.isEmpty());
    QCOMPARE(progress.failed(), failed);
    QCOMPARE(progress.error(), failed ? u"unrecognized file format"_qs : QString());
}

// Runs under a QCoreApplication, as no test here needs a GUI.
QTEST_GUILESS_MAIN(TestPlayRequest)
#include "tst_playrequest.moc"
