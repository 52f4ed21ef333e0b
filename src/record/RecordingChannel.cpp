#include "record/RecordingChannel.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/FrameSlots.h"
#include "common/Prompter.h"
#include "common/RecordingFolders.h"
#include "catalogue/Tdbhouse.h"
#include "settings/RecordingQuality.h"
#include "settings/SaveFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<std::pair<quint64, quint64>> identityOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(status.st_dev, status.st_ino);
}

} // namespace

RecordingChannel::RecordingChannel(const Setup &setup) : setup_(setup)
{
    FIA.setFrameSource([this] { return FIAReadFrameCanvas(); });
    connect(&FFEncoder, &RecordingEncoder::progress, this, &RecordingChannel::FFEncoderProgress);
    connect(&FFEncoder, &RecordingEncoder::terminated, this, &RecordingChannel::FFEncoderTerminate);
}

RecordingChannel::~RecordingChannel()
{
    // A recording still running when the program ends is finished, not cut off.
    FFEncoder.Stop();
    FIA.setFrameSource({});
}

// The panel between recordings: open allowed, start/stop/pause not.
void RecordingChannel::setIdlePanel()
{
    panel_.openEnabled = true;
    panel_.startEnabled = panel_.stopEnabled = panel_.pauseEnabled = panel_.resumeEnabled = false;
    panel_.setupEnabled = true;
    emit panelChanged();
}

QString RecordingChannel::inputOptions() const
{
    return "-f frameinput -input_type canvas -pix_fmt bgr24 -r " + frameRate_ + " -s " + setup_.frameSize + " -re";
}

QString RecordingChannel::outputOptions() const
{
    return "-c:v libx264 -c:a libmp3lame -b:v " + RecordingQuality::kbpsFor(setup_.settings->strqxd) + "k" + " -target pal-dvd"
        + " -pix_fmt yuv420p" + " -r " + frameRate_ + " -s " + setup_.frameSize + " -vsync -1";
}

void RecordingChannel::btnOpenClick()
{
    if (!RecordingEncoder::librariesLoaded()) {
        QString error;
        if (!RecordingEncoder::loadLibraries(setup_.programFolder + "LibAV", &error)) {
            panel_.log << error;
            emit panelChanged();
            return;
        }
    }
    const QString prefix = recordingPrefix(setup_.settings->strbcpathz, setup_.programFolder);
    // Noted before the file exists, so that no recording is ever made where the
    // reclaim may not delete it. A failed note is no reason to stop recording:
    // the current save folder always counts.
    if (setup_.recordingFolders)
        setup_.recordingFolders->remember(prefix);
    outputPath_ = prefix + setup_.clock->now().toString("yyyyMMddHHmmss") + QString("_%1.mpg").arg(setup_.camera);
    panel_.output = outputPath_;
    panel_.startEnabled = true;
    emit panelChanged();

    rowId_ = -1;
    outputIdentity_.reset();
    if (!dbhouse_)
        throw AppError(QStringLiteral("录像目录数据库不可用"));
    const QDateTime moment = setup_.clock->now();
    rowId_ = dbhouse_->insertRecording(moment, QDateTime(moment.date(), QTime(0, 0)),
                                       QFileInfo(outputPath_).fileName(), outputPath_, setup_.camera);
}

void RecordingChannel::startRecording(bool quiet)
{
    quiet_ = quiet;
    try {
        btnOpenClick();
    } catch (const AppError &error) {
        failure_ = error.text();
        throw;
    }
    btnStartClick();
}

void RecordingChannel::continueInNewFile()
{
    const QString previousPath = outputPath_;
    const qint64 previousRow = rowId_;
    const auto previousIdentity = outputIdentity_;
    try {
        btnOpenClick();
    } catch (const AppError &) {
        outputPath_ = previousPath;
        rowId_ = previousRow;
        outputIdentity_ = previousIdentity;
        panel_.output = outputPath_;
        emit panelChanged();
        throw;
    }
    FFEncoder.ContinueIn(outputPath_);
}

bool RecordingChannel::outputFileInPlace() const
{
    return !isRecording() || !outputIdentity_ || identityOf(outputPath_) == outputIdentity_;
}

void RecordingChannel::abandonMovedOutput()
{
    const QString path = outputPath_;
    btnStopClick();
    failure_ = QStringLiteral("录像文件已不在原处（文件或文件夹被删除、移走或替换）：%1").arg(path);
    panel_.log << failure_;
    emit panelChanged();
}

void RecordingChannel::btnStartClick()
{
    FFEncoder.ClearTasks();
    FFEncoder.setPreview(true);
    const int task = FFEncoder.AddTask(FIA, inputOptions());
    if (task < 0) {
        reportStartFailure();
        return;
    }
    if (FFEncoder.SetOutput(task, outputPath_, outputOptions()) < 0) {
        FFEncoder.RemoveTask(task);
        reportStartFailure();
        return;
    }
    panel_.openEnabled = panel_.startEnabled = panel_.resumeEnabled = false;
    panel_.stopEnabled = panel_.pauseEnabled = true;
    panel_.setupEnabled = false;
    emit panelChanged();
    FFEncoder.setPreview(false);
    lastPictureCount_ = 0; // the worker is not running yet: a new recording counts from its first picture
    FFEncoder.Start();
}

// A recording that cannot start must not pass unnoticed: the operator would
// believe the camera is being recorded.
void RecordingChannel::reportStartFailure()
{
    reportFailure(QStringLiteral("摄像头%1无法开始录像: %2").arg(setup_.camera).arg(FFEncoder.lastErrorText()));
    discardEmptyRecording();
}

// A retry reports in failure() only: a box every ten seconds would bury the screen.
void RecordingChannel::reportFailure(const QString &text)
{
    failure_ = text;
    panel_.log << text;
    emit panelChanged();
    if (!quiet_)
        warnOperator(text);
}

// A start that failed before its first frame leaves no recording: its empty
// file and its row go, so a save folder missing for a night does not leave a
// row for every retry. A file with anything in it keeps its row.
void RecordingChannel::discardEmptyRecording()
{
    struct stat status {};
    const QByteArray path = QFile::encodeName(outputPath_);
    const bool missing = ::lstat(path.constData(), &status) != 0;
    const bool empty = !missing && S_ISREG(status.st_mode) && status.st_size == 0 && ::unlink(path.constData()) == 0;
    if ((missing || empty) && rowId_ >= 0 && dbhouse_) {
        try {
            if (rowId_ > 0)
                dbhouse_->deleteById(dbhouse_->qdel, rowId_);
            else
                dbhouse_->withdrawQueuedRecording(outputPath_); // its row had no id yet
        } catch (const AppError &) {
            // The row stays, naming a file that is not there; the browser says so when it is played.
        }
    }
    rowId_ = -1;
}

// The box comes up once the current command has finished: a modal box in the
// middle of a start, stop or rotation would hold back the other cameras until
// someone answers it.
void RecordingChannel::warnOperator(const QString &text)
{
    QTimer::singleShot(0, this, [this, text] {
        setup_.prompter->message(text, QCoreApplication::applicationName(), Prompter::Icon::Warning);
    });
}

void RecordingChannel::btnStopClick()
{
    panel_.stopEnabled = false;
    emit panelChanged();
    FFEncoder.Stop();
}

void RecordingChannel::btnPauseClick()
{
    panel_.pauseEnabled = false;
    panel_.resumeEnabled = true;
    emit panelChanged();
    FFEncoder.Pause();
}

void RecordingChannel::btnResumeClick()
{
    panel_.pauseEnabled = true;
    panel_.resumeEnabled = false;
    emit panelChanged();
    FFEncoder.Resume();
}

void RecordingChannel::chkPreviewClick(bool previewOn)
{
    FFEncoder.setPreview(previewOn);
}

void RecordingChannel::cboLogLevelChange(int levelIndex)
{
    RecordingEncoder::setLogLevel(levelIndex);
}

void RecordingChannel::chkFrameDelayClick(bool ticked)
{
    panel_.frameDelayFieldEnabled = ticked;
    emit panelChanged();
}

void RecordingChannel::btnPicturesClick()
{
    panel_.openEnabled = true;
    emit panelChanged();
}

SharedFrame RecordingChannel::FIAReadFrameCanvas()
{
    auto [frame, count] = setup_.frameSlot->frameWithCount();
    if (count == lastPictureCount_)
        ++repeatedFrames_;
    else if (lastPictureCount_ != 0 && count > lastPictureCount_ + 1)
        skippedFrames_ += count - lastPictureCount_ - 1;
    lastPictureCount_ = count;
    return frame;
}

void RecordingChannel::FFEncoderProgress(const ProgressInfo &info)
{
    if (info.frameNumber > 0 && !outputIdentity_) {
        // Frames flow into the file: it is known to be there now.
        outputIdentity_ = identityOf(outputPath_);
        failure_.clear();
    }
    panel_.status = (QString::asprintf("Frame number: %d; FPS: %d; Size: %lld; Time: %lld", info.frameNumber,
                                         info.fps, static_cast<long long>(info.currentSizeBytes),
                                         static_cast<long long>(info.currentTimeMs)));
    emit panelChanged();
}

void RecordingChannel::FFEncoderTerminate(const TerminateInfo &info)
{
    if (info.taskIndex < 0)
        setIdlePanel();
    if (info.exceptionRaised) {
        reportFailure(info.exceptionMessage);
        if (info.framesWritten == 0)
            discardEmptyRecording();
    }
}
