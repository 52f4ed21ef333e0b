/*
 * Sets up each browser test: a temporary program folder holding a newly created catalogue file, a
 * save folder rec/ under it, and a RecordingBrowser wired to a fake prompter, desktop opener, date
 * picker and progress. Tests add rows and files through record(). They steer the browser through
 * the public filter, livePaths and recordingFolders fields. They read results back through
 * listedNames(), catalogueNames() and filesInSaveFolder(). The browser's filter and file rule are
 * lambdas over this object, so they see every change a test makes up to the moment the browser
 * calls them.
 */
#pragma once

#include "support/FakeDatePicker.h"
#include "browser/DeletionProgress.h"
#include "browser/RecordingBrowser.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/Tdbhouse.h"
#include "common/RecordingFolders.h"
#include "support/FakeDesktopOpener.h"
#include "support/FakePrompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Records the progress calls; asks for a stop after stopAfterRows pairs when set.
class FakeProgress final : public DeletionProgress
{
public:
    void begin(int totalRows) override { begunWith = totalRows; }
    void advance(int doneRows) override
    {
        lastDone = doneRows;
        if (onAdvance)
            onAdvance(doneRows);
    }
    // Stays false while stopAfterRows is -1. With 120 it stays false at 100 rows done and turns
    // true at 200.
    bool stopRequested() const override { return stopAfterRows >= 0 && lastDone >= stopAfterRows; }
    void end() override { ++ended; }

    // Stays -1 until begin() is called, so a test can tell that no progress was shown at all.
    int begunWith = -1;
    int lastDone = 0;
    // Counts end() calls, so a test can check that the progress closed exactly once, even when the
    // walk ended on an error.
    int ended = 0;
    int stopAfterRows = -1;
    std::function<void(int doneRows)> onAdvance;
};

// A catalogue in a sandbox program folder, a save folder "rec/" for the
// recording files, and a browser over fakes. The query bar is `filter`.
struct BrowserFixture
{
    // A failing check here returns from the constructor before the browser is built, which leaves
    // browser empty.
    BrowserFixture()
    {
        QVERIFY(createCatalogueFile(Tdbhouse::catalogueFilePath(dir.path())));
        house.openCatalogue(dir.path());
        QVERIFY(house.adoacccon.isOpen());
        saveFolder = dir.path() + QStringLiteral("/rec/");
        QVERIFY(QDir().mkpath(saveFolder));
        RecordingBrowserServices services;
        services.catalogue = &house;
        services.prompter = &prompter;
        services.desktop = &desktop;
        services.datePicker = &picker;
        services.progress = &progress;
        // Reads the field on each call, so a filter set after construction applies to the next
        // query.
        services.readFilter = [this] { return filter; };
        services.fileRule = [this] {
            QStringList live;
            // canonicalFilePath() is empty for a file that does not exist, so a live path counts
            // only once its file has been written.
            for (const QString &path : livePaths)
                live << QFileInfo(path).canonicalFilePath();
            return RecordingFileRule(recordingFolders.prefixes() << saveFolder, live);
        };
        browser.emplace(services);
    }

    // A recording as a channel makes it: a file in the save folder and its row.
    QString record(const QString &sj, int camera, bool withFile = true)
    {
        const QDateTime moment = QDateTime::fromString(sj, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // For example, "2024-03-05 08:30:00" for camera 3 gives "20240305083000_3.mpg"; the day
        // column gets that date at midnight.
        const QString name = moment.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_%1.mpg").arg(camera);
        const QString path = saveFolder + name;
        if (withFile)
            writeFile(path);
        // With withFile false the row points at a path that has no file behind it.
        house.insertRecording(moment, QDateTime(moment.date(), QTime(0, 0)), name, path, camera);
        return path;
    }

    static void writeFile(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("recording");
    }

    void setFilter(const QString &from, const QString &to, const QString &camera = QStringLiteral("所有"))
    {
        filter = {from, to, camera};
    }

    // The file names the result list holds, in its order.
    QStringList listedNames()
    {
        QStringList names;
        for (int row = 0; row < house.qwjcx.rowCount(); ++row)
            names << house.qwjcx.valueAt(row, QStringLiteral("wjmc")).toString();
        return names;
    }

    // The file names of every catalogue row, oldest first (a separate statement object).
    QStringList catalogueNames()
    {
        // A statement of its own, so reading every row leaves the browser's qwjcx list and its
        // position untouched.
        CatalogueQuery all(house.adoacccon);
        all.addLine(QStringLiteral("select wjmc from avib order by iid"));
        all.open();
        QStringList names;
        for (all.first(); !all.atEnd(); all.next())
            names << all.textField(QStringLiteral("wjmc"));
        return names;
    }

    QStringList filesInSaveFolder() const
    {
        // QDir::System also lists special files. Names from record() start with the recording
        // time, so name order is time order.
        return QDir(saveFolder).entryList(QDir::Files | QDir::System, QDir::Name);
    }

    // Declared first, so it is built before recordingFolders uses its path and destroyed after the
    // catalogue and browser.
    QTemporaryDir dir;
    QString saveFolder;
    Tdbhouse house;
    FakePrompter prompter;
    FakeDesktopOpener desktop;
    FakeDatePicker picker;
    FakeProgress progress;
    RecordingFilter filter{QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05"), QStringLiteral("所有")};
    QSet<QString> livePaths;
    RecordingFolders recordingFolders{dir.path() + QStringLiteral("/dat/recording-folders.txt")};
    // Built last in the constructor, once every service it points at exists.
    std::optional<RecordingBrowser> browser;
};
