/*
 * Runs one update check from start to finish. It fetches the server's answer into a copy of the
 * previous answer, decides through UpdateDialogs whether to install, and cleans up interrupted
 * installs, the backup and old files. When the update is wanted, it fetches the signature and the
 * package and checks the signature, then CRC64, then size. PackageInstall then stages the
 * extraction, moves the files and finally the program into place, and rolls back if that fails.
 * The cancel flag is checked between steps, and every exit returns an UpdateCheckResult whose
 * outcome says where the check stopped.
 */
#include "update/checkforupdates.h"

#include "platform/paths.h"
#include "update/crc64.h"
#include "update/downloadupdatefile.h"
#include "update/packageinstall.h"
#include "update/updateserver.h"
#include "update/updatesignature.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

// The dialogs are held by reference and must outlive the check; a null `cancel` means cancelled()
// is always false.
CheckForUpdates::CheckForUpdates(UpdateSite site, tUpdate previous, UpdateDialogs &dialogs,
                                 const std::atomic_bool *cancel)
    : m_site(std::move(site)), m_previous(std::move(previous)), m_dialogs(dialogs), m_cancel(cancel)
{
}

QString CheckForUpdates::SignatureErrorText()
{
    return u"ERROR: Update package signature is not valid. Aborting Update."_qs;
}

QString CheckForUpdates::CrcErrorText()
{
    return u"ERROR: Update Zip file did not pass CRC validation. Aborting Update."_qs;
}

QString CheckForUpdates::SizeErrorText()
{
    return u"ERROR: Update Zip file did not pass size validation. Aborting Update."_qs;
}

QString CheckForUpdates::ExtractErrorText()
{
    return u"ERROR: Unable to extract Zip file. Aborting Update."_qs;
}

QString CheckForUpdates::CouldNotDeleteText(const QString &path)
{
    return u"Could not delete \""_qs + path + u"\""_qs;
}

QString CheckForUpdates::CouldNotRenameText(const QString &from, const QString &to)
{
    return u"Could not rename \""_qs + from + u"\" to \""_qs + to + u"\""_qs;
}

// Each name is looked up directly in the program folder and deleted there during clean-up, if
// present.
QStringList CheckForUpdates::LeftOverFiles()
{
    return {u"CinevueInfo.xml"_qs, u"Cinevue Out of Sync Titles Report.txt"_qs, u"Cinevue Rental List.txt"_qs,
            u"Cinevue Sync Error Log.txt"_qs};
}

// A missing source counts as success. The target is deleted first because QFile::rename does not
// overwrite an existing file. On failure the user gets a message and false is returned.
bool CheckForUpdates::renameIfPresent(const QString &from, const QString &to)
{
    if (!QFileInfo::exists(from))
        return true;
    QFile::remove(to);
    if (QFile::rename(from, to))
        return true;
    m_dialogs.showMessage(CouldNotRenameText(from, to));
    return false;
}

bool CheckForUpdates::allowedAddress(const QString &address) const
{
    const QString scheme = QUrl(address).scheme();
    return scheme.compare(u"https"_qs, Qt::CaseInsensitive) == 0
           || (m_site.plainHttpAllowed && scheme.compare(u"http"_qs, Qt::CaseInsensitive) == 0);
}

UpdateCheckResult CheckForUpdates::Execute()
{
    UpdateCheckResult result;
    // The result starts from the previous answer and the stored noticed version, so both come back
    // unchanged unless this check replaces them.
    result.version = UpdateCheckVersion(m_site.progVersion);
    result.update = m_previous;
    result.noticedVersion = m_site.noticedVersion;
    const QString appPath = WithTrailingSeparator(m_site.appPath);
    PackageInstall install(appPath, m_site.programName);

    DownloadLimits answerLimits;
    answerLimits.stallTimeoutMs = m_site.stallTimeoutMs;
    answerLimits.deadlineMs = m_site.answerDeadlineMs;
    // DownloadMode::Mem writes the answer into result.update. With no server URL nothing is
    // fetched, and the previous answer is judged as it stands.
    if (!m_site.serverUrl.isEmpty())
        DownloadUpdateFile(UpdateAnswerUrl(m_site.serverUrl, result.version), QString(), DownloadMode::Mem,
                           result.update, m_cancel, answerLimits);
    if (cancelled()) {
        result.outcome = UpdateOutcome::Cancelled;
        return result;
    }

    const tUpdate &answer = result.update;
    // When the program cannot replace itself, the notice is shown once per version. If NewVersion
    // equals noticedVersion, the outcome is still PackageManagerNotice but no message appears, and
    // `wanted` stays false in both cases.
    const UpdateDecision decision = DecideUpdate(answer, result.version);
    const bool canReplace = install.canReplaceProgram();
    bool wanted = false;
    if (decision != UpdateDecision::None) {
        if (!canReplace) {
            result.outcome = UpdateOutcome::PackageManagerNotice;
            if (answer.NewVersion != m_site.noticedVersion) {
                m_dialogs.showMessage(PackageManagerUpdateText(answer));
                result.noticedVersion = answer.NewVersion;
            }
        } else if (decision == UpdateDecision::Optional) {
            wanted = m_dialogs.askYesNo(OptionalUpdateText(answer));
            if (!wanted)
                result.outcome = UpdateOutcome::Declined;
        } else {
            m_dialogs.showMessage(MandatoryUpdateText(answer));
            wanted = true;
        }
    }

    // Clean-up on every check. An install cut off while moving files is
    // undone first, as it may still need the program's backup.
    for (const QString &problem : install.recoverInterrupted())
        m_dialogs.showMessage(problem);
    // The backup is deleted only after recoverInterrupted, because recovery may restore the
    // program from it.
    if (QFileInfo::exists(install.backupFile()) && !QFile::remove(install.backupFile()))
        m_dialogs.showMessage(CouldNotDeleteText(install.backupFile()));
    for (const QString &name : LeftOverFiles()) {
        if (QFileInfo::exists(appPath + name))
            QFile::remove(appPath + name);
    }

    // A check that installs nothing ends here with NoUpdate, Declined or PackageManagerNotice.
    if (!wanted)
        return result;
    if (cancelled()) {
        result.outcome = UpdateOutcome::Cancelled;
        return result;
    }

    // With a key, the package counts only with a signature fetched where
    // nobody on the way can replace it, and one that is at least well-formed
    // before the package is fetched at all.
    const bool signedPackages = !m_site.publicKey.isEmpty();
    const QString packageUrl = UpdatePackageUrl(answer.URL, result.version);
    // The lambda captures `result` by reference, so it returns a copy holding any outcome set
    // before it, with SignatureInvalid and `why` on top.
    const auto refuseSignature = [&](const QString &why) {
        m_dialogs.showError(SignatureErrorText());
        result.outcome = UpdateOutcome::SignatureInvalid;
        result.detail = why;
        return result;
    };
    // These address checks run before anything is downloaded, so a refused address fetches neither
    // file.
    if (signedPackages && !allowedAddress(packageUrl)) {
        result.outcome = UpdateOutcome::DownloadFailed;
        result.detail = u"The package is not offered over https: "_qs + answer.URL;
        return result;
    }
    if (signedPackages && answer.SignatureURL.isEmpty())
        return refuseSignature(u"The answer names no signature of the package"_qs);
    if (signedPackages && !allowedAddress(answer.SignatureURL))
        return refuseSignature(u"The signature is not offered over https: "_qs + answer.SignatureURL);

    m_dialogs.setCaption(u"Cinevue - Closing"_qs);
    QByteArray signatureText;
    if (signedPackages) {
        tUpdate unused;
        // The signature is fetched into a throwaway answer so that result.update keeps the
        // server's answer. The decode only proves the text is well-formed; the raw body is what
        // VerifyPackageSignature receives.
        const DownloadResult fetched = DownloadUpdateFile(answer.SignatureURL, QString(), DownloadMode::Bytes, unused,
                                                          m_cancel, answerLimits);
        if (cancelled()) {
            result.outcome = UpdateOutcome::Cancelled;
            return result;
        }
        if (!fetched.ok)
            return refuseSignature(u"The signature %1: %2"_qs.arg(answer.SignatureURL, fetched.error));
        if (const Result<QByteArray> decoded = DecodeSignatureText(fetched.body); !decoded)
            return refuseSignature(u"The signature %1: %2"_qs.arg(answer.SignatureURL, decoded.error()));
        signatureText = fetched.body;
    }

    // For NewVersion "2.1" the package is saved in the program folder as "Cinevue_2.1.zip".
    const QString package = appPath + u"Cinevue_"_qs + answer.NewVersion + u".zip"_qs;
    DownloadLimits packageLimits;
    // Giving the announced size lets the download stop a server that sends more than that;
    // overAnnounced then reports it.
    packageLimits.expectedBytes = answer.Size;
    packageLimits.stallTimeoutMs = m_site.stallTimeoutMs;
    packageLimits.deadlineMs = m_site.packageDeadlineMs;
    const DownloadResult download = DownloadUpdateFile(packageUrl, package, DownloadMode::File, result.update,
                                                       m_cancel, packageLimits);
    // A server that sends more than the package it announced is stopped
    // there; the package fails its size check.
    if (download.overAnnounced) {
        m_dialogs.showError(SizeErrorText());
        result.outcome = UpdateOutcome::SizeMismatch;
        result.detail = download.error;
        return result;
    }
    if (!download.ok) {
        // A download that failed because the cancel flag was raised is reported as Cancelled
        // rather than DownloadFailed.
        result.outcome = cancelled() ? UpdateOutcome::Cancelled : UpdateOutcome::DownloadFailed;
        result.detail = download.error;
        return result;
    }

    // The signature first: what the CRC and size then say is the signer's.
    if (signedPackages) {
        // A package whose signature does not verify is deleted before the refusal is returned.
        if (const Result<> verified = VerifyPackageSignature(package, signatureText, m_site.publicKey); !verified) {
            QFile::remove(package);
            return refuseSignature(verified.error());
        }
    }
    // The CRC64 is compared as text with the answer's CRC64 field, so the two must be formatted
    // identically.
    if (FileCrc64Text(package) != answer.CRC64) {
        m_dialogs.showError(CrcErrorText());
        result.outcome = UpdateOutcome::CrcMismatch;
        return result;
    }
    if (QFileInfo(package).size() != qint64(answer.Size)) {
        m_dialogs.showError(SizeErrorText());
        result.outcome = UpdateOutcome::SizeMismatch;
        return result;
    }

    // The whole package is extracted aside before anything of the program
    // changes; a refused or damaged package leaves the program as it was.
    const PackageInstall::StageResult staged = install.stage(package, m_cancel);
    if (!staged.ok) {
        if (cancelled()) {
            result.outcome = UpdateOutcome::Cancelled;
            return result;
        }
        // When the package holds no program, only the plain extraction text is shown; other
        // staging errors add their detail below it.
        m_dialogs.showError(staged.missingProgram ? ExtractErrorText()
                                                  : ExtractErrorText() + u"\n\n"_qs + staged.error);
        result.outcome = UpdateOutcome::ExtractFailed;
        result.detail = staged.error;
        return result;
    }
    // A cancel that arrives after staging still leaves the program untouched; only the staged
    // files are discarded.
    if (cancelled()) {
        install.discardStaging();
        result.outcome = UpdateOutcome::Cancelled;
        return result;
    }

    QString error;
    if (!install.moveFilesIntoPlace(&error)) {
        m_dialogs.showError(ExtractErrorText() + u"\n\n"_qs + error);
        result.outcome = UpdateOutcome::ExtractFailed;
        result.detail = error;
        return result;
    }
    // The running program is renamed to the backup before the new one is moved in, so that a
    // failure can rename it back.
    renameIfPresent(install.programFile(), install.backupFile());
    // The existence check also catches a move that reports success but leaves no program file.
    // rollBack undoes the moved files, and the backup then becomes the program again.
    if (!install.moveProgramIntoPlace(&error) || !QFileInfo::exists(install.programFile())) {
        m_dialogs.showError(ExtractErrorText());
        for (const QString &problem : install.rollBack())
            m_dialogs.showMessage(problem);
        renameIfPresent(install.backupFile(), install.programFile());
        result.outcome = UpdateOutcome::ExtractFailed;
        result.detail = error;
        return result;
    }
    // The package is deleted only once the install is committed; restart then asks the dialogs to
    // start the new program and end this one.
    install.commit();

    QFile::remove(package);
    m_dialogs.restart(install.programFile());
    result.outcome = UpdateOutcome::Installed;
    return result;
}
