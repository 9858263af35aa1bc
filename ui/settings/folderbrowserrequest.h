#pragma once
// What the settings screen asks the folder browser for: a folder to monitor
// or a program file.

#include <QString>
#include <QStringList>

#include <functional>

// What to browse for.
struct FolderBrowserRequest {
    QString title = QStringLiteral("Select a directory");
    // Where to start; empty: the places list.
    QString startPath;
    // Empty: folders only, chosen with "Select". Otherwise the matching files
    // are listed too and Enter on one chooses it.
    QStringList filePatterns;
};

// Gets the chosen folder or file, or an empty path when the user backed out.
using FolderChosen = std::function<void(const QString &chosen)>;
