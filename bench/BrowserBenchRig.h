#pragma once

#include "browser/RecordingBrowser.h"
#include "browser/ui/DeletionProgressDialog.h"
#include "browser/ui/RecordingGrid.h"
#include "catalogue/Tdbhouse.h"
#include "common/DesktopOpener.h"
#include "common/Prompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>

class YesPrompter final : public Prompter
{
public:
    void message(const QString &, const QString &, Icon) override {}
    bool askYesNo(const QString &, const QString &) override { return true; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
};

class NoDesktop final : public DesktopOpener
{
public:
    void open(const QString &) override {}
};

// The recording browser as the window runs it, over a grid that paints, for
// the benchmarks: every question is answered yes, nothing is opened on the
// desktop, and files go only from the one save folder. The browser reads
// filter at each query.
struct BrowserBenchRig
{
    BrowserBenchRig(Tdbhouse &house, const QString &saveFolder) : browser(services(house, saveFolder))
    {
        grid.resize(1100, 600);
        setUpRecordingGrid(grid, house.qwjcx_s, [] {});
        grid.show();
    }

    // Queries with wanted as the query bar's fields and paints the grid: the
    // time to the first rows shown, in milliseconds.
    double timedQuery(const RecordingFilter &wanted)
    {
        filter = wanted;
        QElapsedTimer clock;
        clock.start();
        browser.query();
        grid.viewport()->repaint();
        QCoreApplication::processEvents();
        return clock.nsecsElapsed() / 1e6;
    }

    RecordingFilter filter;
    QTableView grid;
    YesPrompter prompter;
    NoDesktop desktop;
    DeletionProgressDialog progress{&grid};
    RecordingBrowser browser;

private:
    RecordingBrowserServices services(Tdbhouse &house, const QString &saveFolder)
    {
        RecordingBrowserServices services;
        services.catalogue = &house;
        services.prompter = &prompter;
        services.desktop = &desktop;
        services.progress = &progress;
        services.readFilter = [this] { return filter; };
        services.fileRule = [saveFolder] { return RecordingFileRule({saveFolder}, {}); };
        return services;
    }
};
