#pragma once
// The benchmarks' database of generated titles: written by this version of
// the program once per size, kept in /tmp (/tmp/cinevue-bench-database,
// -100k, ...) and reused, since writing 100,000 titles takes a while.

#include "model/config.h"
#include "bench/benchsize.h"
#include "model/localdatabase.h"
#include "tools/collectiongen.h"

#include <QDir>
#include <QFile>
#include <QString>

// The database file of `titles` titles, or empty with the reason in `error`.
inline QString cachedDatabase(int titles, QString *error)
{
    const QString folder = BenchCacheFolder(QStringLiteral("database"), titles);
    const QString path = DatabaseFilePath(folder);
    const QByteArray key = QByteArray::number(titles) + ' ' + ProgVersion().toUtf8();
    QFile stamp(folder + QStringLiteral("/.complete"));
    if (stamp.open(QIODevice::ReadOnly) && stamp.readAll() == key && QFile::exists(path))
        return path;
    stamp.close();
    QDir().mkpath(folder);
    CollectionGenOptions gen;
    gen.titleCount = titles;
    if (!WriteDatabaseFile(path, GenerateCollection(gen), ProgVersion(), error))
        return {};
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(key) != key.size()) {
        *error = QStringLiteral("cannot write ") + stamp.fileName();
        return {};
    }
    return path;
}
