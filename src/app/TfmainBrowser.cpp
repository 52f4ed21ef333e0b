// The main window's query page: each command one call into the recording browser.
#include "app/Tfmain.h"
#include "station/Station.h"

#include "browser/RecordingBrowser.h"
#include "browser/ui/DateFormPicker.h"
#include "browser/ui/DeletionProgressDialog.h"
#include "browser/ui/EventStrip.h"
#include "common/Clock.h"
#include "common/DateText.h"
#include "review/ui/DayReviewWindow.h"
#include "review/ui/PlayerWindow.h"
#include "settings/TGlobal.h"
#include "snapshot/SnapshotController.h"
#include "browser/ui/RecordingGrid.h"
#include "catalogue/Tdbhouse.h"
#include "common/CommandGuard.h"
#include "record/RecordingControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {
const QString allWorkstationsText = QStringLiteral("所有工作站");
} // namespace

// On a shared catalogue the query bar offers every workstation, this one and
// those the path mappings name; another name may be typed in.
void Tfmain::showWorkstationChoice()
{
    const bool shared = dbhouse_ && dbhouse_->onServer();
    workstationLabel->setVisible(shared);
    workstationBox->setVisible(shared);
    DBGrid1->setColumnHidden(RecordingListModel::WorkstationColumn, !shared);
    workstationBox->clear();
    if (!shared)
        return;
    QStringList names{dbhouse_->workstation()};
    for (const WorkstationPathMapping &mapping : GlobalSettings->catalogue.pathMappings)
        if (!names.contains(mapping.workstation))
            names << mapping.workstation;
    workstationBox->addItem(allWorkstationsText);
    workstationBox->addItems(names);
}

void Tfmain::createBrowser()
{
    DatePicker *picker = services_.datePicker;
    if (!picker) {
        ownDatePicker_ = std::make_unique<DateFormPicker>(*services_.clock, this);
        picker = ownDatePicker_.get();
    }
    deletionProgress_ = std::make_unique<DeletionProgressDialog>(this);
    RecordingBrowserServices browsing;
    browsing.catalogue = dbhouse_;
    browsing.prompter = &prompter_;
    browsing.desktop = services_.desktopOpener;
    browsing.datePicker = picker;
    browsing.progress = deletionProgress_.get();
    browsing.readFilter = [this] {
        const bool allWorkstations = workstationBox->currentText() == allWorkstationsText;
        return RecordingFilter{Edit9->text(), Edit10->text(), ComboBox3->currentText(), motionOnlyBox->isChecked(),
                               allWorkstations ? QString() : workstationBox->currentText().trimmed()};
    };
    browsing.fileRule = [this] { return station_->fileRule(); };
    browser_ = std::make_unique<RecordingBrowser>(browsing);
    setUpRecordingGrid(*DBGrid1, dbhouse_->qwjcx_s,
                       [this] { runGuarded(prompter_, [this] { DBGrid1CtrlDelete(); }); });
    DBGrid1->setColumnHidden(RecordingListModel::WorkstationColumn, !dbhouse_->onServer());
    // The strip follows the list's current row, whatever moved it (a click, a
    // query, a deletion), once the row has settled: a "delete all" walking
    // through a thousand rows reads no events on its way.
    eventsRefresh_.setSingleShot(true);
    eventsRefresh_.setInterval(100);
    connect(&eventsRefresh_, &QTimer::timeout, this, &Tfmain::showEventsOfSelected);
    connect(&dbhouse_->qwjcx, &CatalogueQuery::currentRowChanged, &eventsRefresh_, qOverload<>(&QTimer::start));
    connect(&dbhouse_->qwjcx, &CatalogueQuery::resultSetChanged, &eventsRefresh_, qOverload<>(&QTimer::start));
    connect(eventStrip, &EventStrip::eventActivated, this,
            [this](const QDateTime &start) { runGuarded(prompter_, [this, start] { playFromEvent(start); }); });
    showEventsOfSelected();
}

// The date fields' focus changes are the Enter and Exit handlers of the query bar.
// The ">>>" of a date field sits over its right end, the field's own height.
int Tfmain::pickerButtonWidth(const QPushButton *button)
{
    return button->fontMetrics().horizontalAdvance(button->text()) + 12;
}

void Tfmain::placePickerButton(QLineEdit *field, QPushButton *button)
{
    const int width = pickerButtonWidth(button);
    button->setGeometry(field->width() - width, 0, width, field->height());
    field->setTextMargins(0, 0, width, 0);
}

bool Tfmain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
        if (watched == Edit9)
            placePickerButton(Edit9, BitBtn13);
        else if (watched == Edit10)
            placePickerButton(Edit10, BitBtn14);
    }
    const bool focusIn = event->type() == QEvent::FocusIn;
    const bool focusOut = event->type() == QEvent::FocusOut;
    if (browser_ && (focusIn || focusOut)) {
        if (watched == Edit9)
            runGuarded(prompter_, [this, focusIn] { focusIn ? Edit9Enter() : Edit9Exit(); });
        else if (watched == Edit10)
            runGuarded(prompter_, [this, focusIn] { focusIn ? Edit10Enter() : Edit10Exit(); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// "查询": the recordings of the chosen days and camera, oldest first.
void Tfmain::SpeedButton12Click() { browser_->query(); }
// "播放监控文件": play the current row's recording.
void Tfmain::SpeedButton6Click() { browser_->playSelected(); }
// "打开文件目录": open the current row's folder.
void Tfmain::SpeedButton7Click() { browser_->openSelectedFolder(); }
// "单个删除视频": after the question, delete the current row's file and row.
void Tfmain::SpeedButton8Click() { browser_->deleteSelected(); }
// "全部删除": after the question, delete every listed recording.
void Tfmain::SpeedButton9Click() { browser_->deleteAllListed(); }
// Ctrl+Delete in the grid: after its question, the current row only.
void Tfmain::DBGrid1CtrlDelete() { browser_->deleteCurrentRowOnly(); }
// The from-date field takes the focus: its ">>>" shows.
void Tfmain::Edit9Enter() { BitBtn13->setVisible(browser_->pickerButtonVisibleOnEnter()); }
// The from-date field loses the focus: its ">>>" stays only while it has the focus.
void Tfmain::Edit9Exit() { BitBtn13->setVisible(browser_->pickerButtonVisibleOnExit(BitBtn13->hasFocus())); }
// The to-date field takes the focus: its ">>>" shows.
void Tfmain::Edit10Enter() { BitBtn14->setVisible(browser_->pickerButtonVisibleOnEnter()); }
// The to-date field loses the focus: its ">>>" stays only while it has the focus.
void Tfmain::Edit10Exit() { BitBtn14->setVisible(browser_->pickerButtonVisibleOnExit(BitBtn14->hasFocus())); }

void Tfmain::showEventsOfSelected()
{
    const QList<StoredEvent> events = browser_->eventsOfSelected();
    eventStrip->showEvents(events);
    if (!browser_->hasUsableResultList())
        eventsTitle->setText(QStringLiteral("移动事件：请先查询并选中一个录像"));
    else if (events.isEmpty())
        eventsTitle->setText(QStringLiteral("移动事件：所选录像没有事件"));
    else
        eventsTitle->setText(QStringLiteral("移动事件：所选录像有 %1 个，双击从该时刻播放").arg(events.size()));
}

void Tfmain::playFromEvent(const QDateTime &start) { openPlayerAt(start); }

void Tfmain::playInsideClick()
{
    if (const auto selection = browser_->selected())
        openPlayerAt(selection->start);
}

void Tfmain::reviewDayClick()
{
    const QDateTime fromDay = DateText::toDateTime(Edit9->text());
    auto *window = new DayReviewWindow(*dbhouse_, GlobalSettings->strbcpathz + QStringLiteral("导出"), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // One workstation's cameras at a time: the one chosen in the query bar, else this one.
    if (dbhouse_->onServer() && workstationBox->currentText() != allWorkstationsText)
        window->setWorkstation(workstationBox->currentText().trimmed());
    window->showDay(fromDay.isValid() ? fromDay.date() : services_.clock->now().date());
    window->show();
}

void Tfmain::openPlayerAt(const QDateTime &moment)
{
    const auto selection = browser_->selected();
    if (!selection)
        return;
    const qint64 fromMs = selection->start.isValid() ? std::max<qint64>(0, selection->start.msecsTo(moment)) : 0;
    auto *window = new PlayerWindow(selection->path, fromMs,
                                    SnapshotController::snapshotFolder(GlobalSettings->strbcpathz), this);
    window->show();
}

// ">>>" of the from-date: a day from the picker, then on to the to-date.
void Tfmain::BitBtn13Click()
{
    const DatePickOutcome outcome = browser_->pickFromDate();
    if (outcome.fieldText)
        Edit9->setText(*outcome.fieldText);
    if (outcome.moveFocusToToField)
        Edit10->setFocus();
    BitBtn13->setVisible(outcome.buttonVisible);
}

// ">>>" of the to-date: a day from the picker.
void Tfmain::BitBtn14Click()
{
    const DatePickOutcome outcome = browser_->pickToDate();
    if (outcome.fieldText)
        Edit10->setText(*outcome.fieldText);
    BitBtn14->setVisible(outcome.buttonVisible);
}
