/*
 * Runs the recording browser's commands against the catalogue's result list, whose current row is
 * the selection. Each command first checks that the list is usable, then reads the row's fields
 * (strpath, sj, iid). Rows recorded by another workstation on a shared catalogue get their path
 * mapped to this machine. They keep their row unless deleteOtherWorkstationsFile reports Deleted.
 * "Delete all" walks the list with batched commits and an optional progress, then queries again.
 */
#include "browser/RecordingBrowser.h"

#include "browser/DatePicker.h"
#include "browser/DeletionProgress.h"
#include "browser/OtherWorkstationFile.h"
#include "common/RecordingFileRule.h"
#include "catalogue/CatalogueBatch.h"
#include "catalogue/Tdbhouse.h"
#include "common/AppError.h"
#include "common/DateText.h"
#include "common/DesktopOpener.h"
#include "common/Prompter.h"

#include <QFileInfo>

#include <utility>

const QString RecordingBrowser::deleteOneQuestion = QStringLiteral("您确定要删除您选择的这条记录吗？");
const QString RecordingBrowser::deleteAllQuestion = QStringLiteral("您确定要删除所有视频监控文件和记录吗？");
const QString RecordingBrowser::questionCaption = QStringLiteral("询问");
const QString RecordingBrowser::gridDeleteQuestion = QStringLiteral("删除这条记录吗？");
const QString RecordingBrowser::gridDeleteCaption = QStringLiteral("确认");

namespace {

// "所有" lists every camera; "1" to "4" one of them.
std::optional<int> cameraFor(const QString &choice)
{
    // "所有" means no camera filter; any other text must parse as an integer, which is returned
    // without a range check, and non-numeric text raises AppError.
    if (choice == QStringLiteral("所有"))
        return std::nullopt;
    bool ok = false;
    const int camera = choice.toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("摄像头编号“%1”不是有效的数字").arg(choice));
    return camera;
}

// Begins the progress for a long walk and ends it however the walk ends.
class ProgressScope
{
public:
    // The progress shows only from rowsForProgress rows on: 299 rows leave progress_ null, while
    // 300 rows call begin(300).
    ProgressScope(DeletionProgress *progress, int totalRows)
        : progress_(totalRows >= RecordingBrowser::rowsForProgress ? progress : nullptr)
    {
        if (progress_)
            progress_->begin(totalRows);
    }
    // Ending the progress in the destructor covers every way out of the walk: the normal end, a
    // stop, or an AppError from a deletion.
    ~ProgressScope()
    {
        if (progress_)
            progress_->end();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    void advance(int doneRows)
    {
        if (progress_)
            progress_->advance(doneRows);
    }
    // Without a progress no stop can be requested, so a small walk always runs to the end.
    bool stopRequested() const { return progress_ && progress_->stopRequested(); }

private:
    DeletionProgress *progress_;
};

}  // namespace

RecordingBrowser::RecordingBrowser(RecordingBrowserServices services)
    : services_(std::move(services))
{
}

CatalogueQuery &RecordingBrowser::resultList() const
{
    return services_.catalogue->qwjcx;
}

bool RecordingBrowser::hasUsableResultList() const
{
    const CatalogueQuery &list = resultList();
    // atEnd is checked as well as the count because a walk past the last row leaves rows but no
    // current one.
    return list.isOpen() && list.rowCount() > 0 && !list.atEnd();
}

void RecordingBrowser::query()
{
    const RecordingFilter filter = services_.readFilter();
    // An empty or unreadable date leaves the previous result list as it was.
    if (filter.fromText.isEmpty() || filter.toText.isEmpty())
        return;
    const QDateTime from = DateText::toDateTime(filter.fromText);
    const QDateTime to = DateText::toDateTime(filter.toText);
    if (!from.isValid() || !to.isValid())
        return;
    // cameraFor can throw here, after both dates have been validated; an empty workstation filter
    // becomes nullopt, which asks for every workstation.
    services_.catalogue->queryDateRange(from, to, cameraFor(filter.cameraChoice), filter.onlyWithMotion,
                                        filter.workstation.isEmpty() ? std::nullopt
                                                                     : std::optional<QString>(filter.workstation));
}

bool RecordingBrowser::currentRowIsOtherWorkstations() const
{
    const Tdbhouse &catalogue = *services_.catalogue;
    // Off the server every row counts as this workstation's own; on it, the row's workstation is
    // compared with this one's.
    return catalogue.onServer() && catalogue.workstationOf(resultList()) != catalogue.workstation();
}

QString RecordingBrowser::reachablePathOfCurrentRow() const
{
    // Own rows use the stored strpath as it stands; other workstations' rows are mapped and must
    // exist here, or the command ends with AppError.
    if (!currentRowIsOtherWorkstations())
        return resultList().textField(QStringLiteral("strpath"));
    const QString path = services_.catalogue->localPathOf(resultList());
    if (!QFileInfo::exists(path)) {
        throw AppError(QStringLiteral("工作站“%1”的录像文件在本机无法访问：%2")
                           .arg(services_.catalogue->workstationOf(resultList()), path));
    }
    return path;
}

void RecordingBrowser::playSelected()
{
    if (!hasUsableResultList())
        return;
    services_.desktop->open(reachablePathOfCurrentRow());
}

std::optional<RecordingBrowser::Selection> RecordingBrowser::selected() const
{
    if (!hasUsableResultList())
        return std::nullopt;
    // Unlike playing, this maps the path for every row and does not check that the file exists; an
    // sj that does not match the format gives an invalid start.
    return Selection{services_.catalogue->localPathOf(resultList()),
                     QDateTime::fromString(resultList().textField(QStringLiteral("sj")),
                                           QString::fromLatin1(CatalogueQuery::dateTimeFormat))};
}

QList<StoredEvent> RecordingBrowser::eventsOfSelected() const
{
    if (!hasUsableResultList())
        return {};
    try {
        // Events are looked up by the row's iid; a catalogue error is swallowed, so the result is
        // empty rather than a failed command.
        return services_.catalogue->events.eventsOf(resultList().integerField(QStringLiteral("iid")));
    } catch (const AppError &) {
        return {}; // a busy catalogue: the strip stays empty, the list works on
    }
}

void RecordingBrowser::openSelectedFolder()
{
    if (!hasUsableResultList())
        return;
    const QString path = reachablePathOfCurrentRow();
    // The path is cut after its last '/': "/rec/cam1/a.avi" opens "/rec/cam1/"; a path without a
    // slash gives lastIndexOf −1, so left(0) is an empty path.
    services_.desktop->open(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
}

RecordingFileRule RecordingBrowser::fileRule() const
{
    // Without the service, an empty rule is built; either way each command asks for it once and
    // uses it for all its rows.
    return services_.fileRule ? services_.fileRule() : RecordingFileRule({}, {});
}

void RecordingBrowser::deleteSelected()
{
    if (!hasUsableResultList())
        return;
    if (!services_.prompter->askYesNo(deleteOneQuestion, questionCaption))
        return;
    // The list is queried again even when the row was kept, and the warning comes after the
    // refresh, so the grid is already current when it appears.
    const QString kept = deleteCurrentRowAndFile(fileRule());
    query();
    if (!kept.isEmpty())
        services_.prompter->message(kept, QStringLiteral("提示"), Prompter::Icon::Warning);
}

QString RecordingBrowser::deleteCurrentRowAndFile(const RecordingFileRule &ownRule)
{
    CatalogueQuery &list = resultList();
    Tdbhouse &catalogue = *services_.catalogue;
    if (currentRowIsOtherWorkstations()) {
        // The stored path is replaced by its local mapping before the file is judged, so the
        // reason shows the path as seen from here.
        RecordingRowFile file = recordingRowFileOf(list);
        file.path = catalogue.localPathOf(list);
        const QString workstation = catalogue.workstationOf(list);
        const OtherFileOutcome outcome =
            deleteOtherWorkstationsFile(catalogue.adoacccon.options(), workstation, file, QDateTime::currentDateTime());
        if (outcome != OtherFileOutcome::Deleted)
            return keptRowReason(outcome, workstation, file.path);
    } else {
        // For own rows, deleteFileOf's result is ignored: the row is deleted below whether or not
        // its file went.
        ownRule.deleteFileOf(recordingRowFileOf(list));
    }
    // Rows are deleted by iid through qup; the result list itself keeps the row until the next
    // query.
    catalogue.deleteById(catalogue.qup, list.integerField(QStringLiteral("iid")));
    return {};
}

void RecordingBrowser::deleteAllListed()
{
    if (!hasUsableResultList())
        return;
    if (!services_.prompter->askYesNo(deleteAllQuestion, questionCaption))
        return;
    // A database error leaves here: rows already deleted stay deleted, no re-query.
    const auto [kept, firstReason] = walkAndDeleteAll();
    // Also reached after a stop, so a partial walk is refreshed too; an AppError leaves before
    // this point.
    query();
    if (kept > 0) {
        // With 3 rows kept, for example, the text starts with "3 条" and ends with the first kept
        // row's reason.
        services_.prompter->message(QStringLiteral("%1 条其他工作站的录像记录已保留。%2").arg(kept).arg(firstReason),
                                    QStringLiteral("提示"), Prompter::Icon::Warning);
    }
}

std::pair<int, QString> RecordingBrowser::walkAndDeleteAll()
{
    CatalogueQuery &list = resultList();
    ProgressScope progress(services_.progress, list.rowCount());
    // Deletions are grouped rowsPerCommit to a commit; beforeStatement and statementDone bracket
    // each row's deletion.
    CatalogueBatch batch(services_.catalogue->adoacccon, rowsPerCommit);
    const RecordingFileRule rule = fileRule();
    int doneRows = 0;
    int kept = 0;
    QString firstReason;
    for (list.first(); !list.atEnd(); list.next()) {
        batch.beforeStatement();
        if (const QString reason = deleteCurrentRowAndFile(rule); !reason.isEmpty()) {
            // Only the first kept row's reason is stored; later ones are just counted.
            if (kept++ == 0)
                firstReason = reason;
        }
        ++doneRows;
        // The progress lets the window handle events: only after a commit, so
        // no write transaction keeps other programs, or this one's recording,
        // out of the catalogue meanwhile. The stop is seen there too.
        if (batch.statementDone()) {
            progress.advance(doneRows);
            if (progress.stopRequested())
                return {kept, firstReason};
        }
    }
    // This commits the last, partial group: 250 rows commit after rows 100 and 200 inside the
    // loop, and the last 50 here.
    batch.commitNow();
    progress.advance(doneRows);
    // Past the end there is no current row; stay on the last one, as the grid shows it.
    list.setCurrentRow(list.rowCount() - 1);
    return {kept, firstReason};
}

void RecordingBrowser::deleteCurrentRowOnly()
{
    if (!hasUsableResultList())
        return;
    if (!services_.prompter->askYesNo(gridDeleteQuestion, gridDeleteCaption))
        return;
    CatalogueQuery &list = resultList();
    // Only the catalogue row goes: the file stays, and the list drops the row itself instead of
    // running a new query.
    services_.catalogue->deleteById(services_.catalogue->qup, list.integerField(QStringLiteral("iid")));
    list.removeCurrentRow();
}

bool RecordingBrowser::pickerButtonVisibleOnEnter() const
{
    // Always true, whatever the field.
    return true;
}

bool RecordingBrowser::pickerButtonVisibleOnExit(bool buttonHasFocus) const
{
    // The button stays only while it holds the focus, so a click on it is not lost when the field
    // loses focus.
    return buttonHasFocus;
}

DatePickOutcome RecordingBrowser::pickFromDate()
{
    // The from-date picks exactly as the to-date does; the focus moves on only when a day was
    // picked, not on a cancel.
    DatePickOutcome outcome = pickToDate();
    outcome.moveFocusToToField = outcome.fieldText.has_value();
    return outcome;
}

DatePickOutcome RecordingBrowser::pickToDate()
{
    DatePickOutcome outcome;
    // A cancelled pick (nullopt) and an invalid day both leave fieldText empty, so the field keeps
    // its text.
    if (const std::optional<QDate> day = services_.datePicker->pickDate(); day && day->isValid())
        outcome.fieldText = DateText::fromDate(*day);
    // The button hides after every pick, whether or not a day was chosen.
    outcome.buttonVisible = false;
    return outcome;
}
