/*
 * Parses the arguments into script options and runs the script with a QApplication, using Qt's
 * offscreen platform unless QT_QPA_PLATFORM already names one.
 */
#include "ui/app/scriptdriver.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Set before QApplication is constructed, since Qt picks its platform then.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString error;
    const std::optional<ScriptOptions> options = ParseScriptArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "cinevue-script: %s\n", qPrintable(error));
        // 64 is returned when the arguments cannot be parsed, with the parser's reason on standard
        // error.
        return 64;
    }
    return RunScript(*options);
}
