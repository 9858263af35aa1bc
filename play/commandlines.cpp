/*
 * Builds the program path and the argument text for PowerDVD, for the desktop's
 * default-application opener and for the mount tool. Every argument text starts with a blank. Each
 * PowerDVD line ends with the "/LaunchProgram" tail that launchProgramPart builds.
 */
#include "play/commandlines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString launchProgramPart(const tPDVD &pdvd)
{
    QString text = u"/LaunchProgram "_qs + PDVDLPName(pdvd.LaunchProgram);
    if (!pdvd.OtherOptions.isEmpty())
        text += u' ' + pdvd.OtherOptions;
    return text;
}

} // namespace

QString QuotedArgument(const QString &text)
{
    QString inner = text;
    // Each quote becomes three, so a"b becomes "a"""b" and the split gives back a"b as one
    // argument.
    inner.replace(u"\""_qs, u"\"\"\""_qs);
    return u'"' + inner + u'"';
}

tCommandLine PowerDVDPathCommand(const tPDVD &pdvd, const QString &loc)
{
    return {pdvd.Filepath, u' ' + QuotedArgument(loc) + u' ' + launchProgramPart(pdvd)};
}

QString AutoPlayKind(tDiscTypes discType)
{
    switch (discType) {
    case dtDVD:
        return u"DVD"_qs;
    case dtBluray:
        return u"BR"_qs;
    case dtHDDVD:
    case dt4KUltraHD:
        // HD DVD and 4K Ultra HD fall through to an empty kind, which leaves two blanks between
        // AUTOPLAY and the drive text.
        break;
    }
    return QString();
}

tCommandLine PowerDVDDriveCommand(const tPDVD &pdvd, tDiscTypes discType, const QString &drive)
{
    if (!pdvd.AutoPlay)
        return {pdvd.Filepath, u' ' + launchProgramPart(pdvd)};
    return {pdvd.Filepath,
            u" AUTOPLAY "_qs + AutoPlayKind(discType) + u' ' + drive + u":\\ "_qs + launchProgramPart(pdvd)};
}

QString XdgOpenProgram()
{
    const QString found = QStandardPaths::findExecutable(u"xdg-open"_qs);
    return found.isEmpty() ? u"/usr/bin/xdg-open"_qs : found;
}

tCommandLine MoviesAndTVCommand(const QString &loc)
{
    return {XdgOpenProgram(), u' ' + QuotedArgument(loc)};
}

tCommandLine MountCommand(const QString &vcdFilePath, const QString &drive, const QString &image)
{
    return {vcdFilePath, u" l="_qs + drive + u' ' + QuotedArgument(image)};
}

tCommandLine UnmountCommand(const QString &vcdFilePath, const QString &drive)
{
    // The whole "/l=DRIVE /u" is quoted as one argument, a form the mount tool accepts as well as
    // the two-argument one.
    return {vcdFilePath, u' ' + QuotedArgument(u"/l="_qs + drive + u" /u"_qs)};
}
