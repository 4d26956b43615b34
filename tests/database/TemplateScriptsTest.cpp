/*
 * Runs the catalog generator under python3 into a temporary directory and compares its output with
 * the scripts TemplateDatabase carries. It compares the name-sorted list of .sql files first, then
 * each file's text, so an embedded script that differs from the generator's output fails here.
 */
#include "database/lib/TemplateDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The scripts built into the programs are what the generator makes of the catalog description.
TEST(TemplateScripts, AreWhatTheGeneratorWritesFromTheCatalogDescription)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without an interpreter the check cannot run, so it is skipped rather than failed.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir out;
    // NORVALEX_SOURCE_DIR is a compile-time macro, so the generator is taken from the source tree,
    // not from the build directory.
    const QString generator = QStringLiteral(NORVALEX_SOURCE_DIR "/database/template/generate.py");
    QProcess p;
    p.start(python, {generator, out.path()});
    // The generator gets 60 seconds, and a nonzero exit shows its stderr.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Names are sorted, so ScriptNames must list them in that same order for the comparison to
    // hold.
    const QStringList generated = QDir(out.path()).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_EQ(generated, TemplateDatabase::ScriptNames());
    for (const QString &name : generated) {
        // Tags each failure with the script's name.
        SCOPED_TRACE(name.toStdString());
        QFile f(QDir(out.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()) == TemplateDatabase::ScriptText(name))
            << "run database/template/generate.py and commit the scripts";
    }
}
