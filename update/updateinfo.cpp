/*
 * Reads the update server's XML answer into a tUpdate and decides, from it and the running
 * version, whether an update is offered. It also builds the texts shown for one. DecideUpdate uses
 * isPlainFileNamePart to keep NewVersion usable inside a file name.
 */
#include "update/updateinfo.h"

#include <pugixml.hpp>

#include <iterator>
#include <string_view>

namespace {

const QString kTwoLineBreaks = u"\n\n"_qs;

// The check is false for an empty text, a leading dot, a slash, backslash or colon, or a control
// character: "1.4" passes, while ".1" and "a/b" do not.
bool isPlainFileNamePart(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

bool ParseUpdateAnswer(QByteArrayView body, tUpdate &update)
{
    // Read as UTF-8 text first, so that a body with bad sequences still
    // parses the way its text reads.
    const QByteArray utf8 = QString::fromUtf8(body).toUtf8();
    pugi::xml_document doc;
    // A body that is not well-formed XML, or whose root is not CinevueInfo, returns before any
    // field of update is touched.
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "CinevueInfo")
        return false;

    // The two arrays pair by index. Each field is overwritten as it is read, so a missing element
    // stops the loop with only the earlier fields changed.
    QString *const texts[] = {&update.Version, &update.UpgradeType, &update.NewVersion, &update.Changes,
                              &update.URL, &update.CRC64};
    const char *const names[] = {"Version", "UpgradeType", "NewVersion", "Changes", "URL", "CRC64"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const pugi::xml_node child = root.child(names[i]);
        if (!child)
            return false;
        *texts[i] = QString::fromUtf8(child.text().get());
    }
    const pugi::xml_node size = root.child("Size");
    if (!size)
        return false;
    bool ok = false;
    // Size is trimmed, read in base 10 and must fit qint32: " 1024\n" gives 1024, while "0x400" or
    // a value above 2147483647 fails and leaves Size unchanged.
    const qint32 value = QString::fromUtf8(size.text().get()).trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    update.Size = value;
    const pugi::xml_node signature = root.child("Signature");
    update.SignatureURL = signature ? QString::fromUtf8(signature.text().get()) : QString();
    return true;
}

UpdateDecision DecideUpdate(const tUpdate &answer, const QString &runningVersion)
{
    // The first check that applies decides. An UpgradeType other than exactly "None" or
    // "Optional", the empty one included, is mandatory.
    if (answer.Version != runningVersion || answer.NewVersion == runningVersion)
        return UpdateDecision::None;
    if (!isPlainFileNamePart(answer.NewVersion))
        return UpdateDecision::None;
    if (answer.UpgradeType == u"None"_qs)
        return UpdateDecision::None;
    if (answer.UpgradeType == u"Optional"_qs)
        return UpdateDecision::Optional;
    return UpdateDecision::Mandatory;
}

QString UpdateCheckVersion(const QString &progVersion)
{
    return progVersion == u"1.0.0.0"_qs ? u"1.3.2017.1111"_qs : progVersion;
}

QString OptionalUpdateText(const tUpdate &answer)
{
    // The three texts share one layout: a headline, the Changes text and a closing line, separated
    // by blank lines.
    return u"An new Cinevue update to v."_qs + answer.NewVersion + u" is available."_qs + kTwoLineBreaks
           + answer.Changes + kTwoLineBreaks + u"Update now?"_qs;
}

QString MandatoryUpdateText(const tUpdate &answer)
{
    return u"A mandatory Cinevue Update to v."_qs + answer.NewVersion + u" is required."_qs + kTwoLineBreaks
           + answer.Changes + kTwoLineBreaks + u"Program will now update."_qs;
}

QString PackageManagerUpdateText(const tUpdate &answer)
{
    return u"A new Cinevue version v."_qs + answer.NewVersion + u" is available."_qs + kTwoLineBreaks
           + answer.Changes + kTwoLineBreaks
           + u"Cinevue was installed as a package: the system's package manager installs the new version."_qs;
}
