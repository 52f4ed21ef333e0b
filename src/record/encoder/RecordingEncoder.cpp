/*
 * Collects encoding tasks on the owner's thread and runs them on an EncodeWorker of their own.
 * AddTask and SetOutput parse and check each task's options up front, reporting errors through
 * lastErrorText. Start moves every task into the worker, which calls postNotice from its own
 * thread. Notices are queued under a mutex and drained on the owner's thread by deliverNotices,
 * which emits progress and terminated. A termination with a negative task index marks the end of
 * the whole run, and the finished worker is then joined and freed. Whether the libraries were
 * loaded is a process-wide atomic flag, checked through a probe that tests can replace.
 */
#include "record/encoder/RecordingEncoder.h"

#include "record/encoder/CodecLookup.h"

#include "common/AppError.h"
#include "record/encoder/EncodeWorker.h"
#include "record/encoder/EncoderOptions.h"
#include "record/encoder/FrameInputAdapter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <QFile>

#include <atomic>

// Collected between AddTask and Start. hasOutput stays false until SetOutput succeeds, and Start
// refuses any task without it.
struct RecordingEncoder::PendingTask
{
    InputOptions input;
    std::shared_ptr<FrameSource> source;
    bool hasOutput = false;
    OutputOptions output;
    QString outputPath;
};

namespace {

// Shared by every encoder in the process. Only a successful check sets it, and only
// unloadLibraries clears it.
std::atomic<bool> librariesAreLoaded{false};

// Function-local statics, so they are initialised on first use even when the check runs before
// main's other setup.
std::mutex &libraryProbeMutex()
{
    static std::mutex mutex;
    return mutex;
}

RecordingEncoder::LibraryProbe &libraryProbe()
{
    static RecordingEncoder::LibraryProbe probe;
    return probe;
}

// What the recording options need: "-target pal-dvd" encodes with
// mpeg2video into the dvd program stream.
QStringList missingLibraryParts()
{
    QStringList missing;
    if (!avcodec_find_encoder_by_name("mpeg2video"))
        missing << QStringLiteral("mpeg2video encoder");
    if (!av_guess_format("dvd", nullptr, nullptr))
        missing << QStringLiteral("dvd muxer");
    return missing;
}

// A frame rate or size the output does not give is the input's, as with the
// ffmpeg tool; failing that, the tool's default rate of 25.
bool resolveOutput(const InputOptions &input, const QString &path, OutputOptions *output,
                   QString *errorText)
{
    // An invalid output size takes the input's. If both are invalid, or the result is empty (for
    // example 0x480), the output is rejected.
    if (!output->frameSize.isValid())
        output->frameSize = input.frameSize;
    if (!output->frameSize.isValid() || output->frameSize.isEmpty()) {
        *errorText = QStringLiteral("The output %1 needs a frame size (-s)").arg(path);
        return false;
    }
    // For example, an unset output rate with an input of 30000/1001 gives 30000/1001, and with
    // both unset it gives 25/1.
    if (output->frameRate.num <= 0)
        output->frameRate = input.frameRate.num > 0 ? input.frameRate : AVRational{25, 1};

    // With no -f, the muxer is guessed from the file name. Otherwise the name given to -f must
    // match a muxer.
    const AVOutputFormat *format = output->container.isEmpty()
        ? av_guess_format(nullptr, QFile::encodeName(path).constData(), nullptr)
        : av_guess_format(output->container.toUtf8().constData(), nullptr, nullptr);
    if (!format) {
        *errorText = output->container.isEmpty()
            ? QStringLiteral("Cannot choose a container for %1").arg(path)
            : QStringLiteral("Unknown container \"%1\" for option -f").arg(output->container);
        return false;
    }
    const AVCodec *codec = findVideoEncoder(output->videoCodec, format);
    if (!codec) {
        *errorText = QStringLiteral("Unknown video encoder \"%1\" for option -c:v").arg(output->videoCodec);
        return false;
    }
    // The concrete encoder name replaces the requested one, so the worker looks up the same
    // encoder later.
    output->videoCodec = QString::fromUtf8(codec->name);
    return true;
}

} // namespace

RecordingEncoder::RecordingEncoder(QObject *parent)
    : QObject(parent), sinkFactory_(&FileSink::create)
{
}

RecordingEncoder::~RecordingEncoder()
{
    // Finishes the file; notices still pending are dropped with the encoder.
    worker_.reset();
}

bool RecordingEncoder::librariesLoaded()
{
    return librariesAreLoaded;
}

bool RecordingEncoder::loadLibraries(const QString &folder, QString *errorText)
{
    // The libraries come with the system, so the folder only names where
    // the program would have looked; the check is what they contain.
    Q_UNUSED(folder);
    QStringList missing;
    {
        std::lock_guard lock(libraryProbeMutex());
        // The lock is held while the probe runs, so setLibraryProbe cannot swap it mid-call. An
        // empty probe means the real check.
        missing = libraryProbe() ? libraryProbe()() : missingLibraryParts();
    }
    if (!missing.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("The FFmpeg libraries lack: %1").arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    // A failed check does not clear an earlier successful load.
    librariesAreLoaded = true;
    return true;
}

void RecordingEncoder::setLibraryProbe(LibraryProbe probe)
{
    std::lock_guard lock(libraryProbeMutex());
    libraryProbe() = std::move(probe);
}

void RecordingEncoder::unloadLibraries()
{
    librariesAreLoaded = false;
}

void RecordingEncoder::setLogLevel(int levelIndex)
{
    static const int levels[] = {AV_LOG_QUIET, AV_LOG_PANIC, AV_LOG_FATAL, AV_LOG_ERROR,
                                 AV_LOG_WARNING, AV_LOG_INFO, AV_LOG_VERBOSE, AV_LOG_DEBUG};
    // Indices outside 0..7 are ignored and leave FFmpeg's level as it was.
    if (levelIndex >= 0 && levelIndex < int(std::size(levels)))
        av_log_set_level(levels[levelIndex]);
}

int RecordingEncoder::taskCount() const
{
    return static_cast<int>(tasks_.size());
}

void RecordingEncoder::ClearTasks()
{
    // Tasks leave tasks_ when Start runs, so this only guards the list while a run is in progress.
    if (isWorking())
        throw AppError(QStringLiteral("Cannot ClearTasks while working."));
    tasks_.clear();
}

int RecordingEncoder::AddTask(const FrameInputAdapter &input, const QString &inputOptions)
{
    // A missing library load throws, while bad options return -1 with lastErrorText set.
    if (!librariesLoaded())
        throw AppError(QStringLiteral("FFmpeg libraries not loaded."));
    PendingTask task;
    QString errorText;
    if (!parseInputOptions(inputOptions, &task.input, &errorText))
        return fail(errorText);
    task.source = input.source();
    tasks_.push_back(std::move(task));
    // The index is the task's position in tasks_. RemoveTask shifts every later index down by one.
    return static_cast<int>(tasks_.size()) - 1;
}

int RecordingEncoder::SetOutput(int taskIndex, const QString &outputFileName, const QString &outputOptions)
{
    if (taskIndex < 0 || taskIndex >= taskCount())
        return fail(QStringLiteral("There is no task %1").arg(taskIndex));
    PendingTask &task = tasks_[static_cast<size_t>(taskIndex)];
    OutputOptions output;
    QString errorText;
    // resolveOutput runs only if parsing succeeded. The task is changed only after both succeed,
    // so a failed SetOutput keeps an earlier good output.
    if (!parseOutputOptions(outputOptions, &output, &errorText)
        || !resolveOutput(task.input, outputFileName, &output, &errorText))
        return fail(errorText);
    task.output = output;
    task.outputPath = outputFileName;
    task.hasOutput = true;
    return 0;
}

void RecordingEncoder::RemoveTask(int taskIndex)
{
    // Out-of-range indices are ignored silently.
    if (taskIndex >= 0 && taskIndex < taskCount())
        tasks_.erase(tasks_.begin() + taskIndex);
}

void RecordingEncoder::Start()
{
    if (isWorking())
        throw AppError(QStringLiteral("Cannot Start while working."));
    if (worker_) {
        // The earlier run ended by itself: its end notices go out first.
        releaseFinishedWorker();
        deliverNotices();
    }
    // The empty-list check comes after the earlier run's notices, so those are delivered even when
    // this Start throws.
    if (tasks_.empty())
        throw AppError(QStringLiteral("No task to start."));
    // A task without output throws before tasks_ is cleared, so the list is kept intact for the
    // caller to complete.
    std::vector<EncodeTask> runnable;
    for (size_t index = 0; index < tasks_.size(); ++index) {
        const PendingTask &task = tasks_[index];
        if (!task.hasOutput)
            throw AppError(QStringLiteral("Task %1 has no output.").arg(index));
        // Each task keeps its index in the list, so notices can name it.
        runnable.push_back(EncodeTask{static_cast<int>(index), task.input, task.output,
                                      task.outputPath, task.source});
    }
    tasks_.clear();
    // The callback runs on the worker thread, and postNotice hands each notice over to the owner's
    // thread.
    worker_ = std::make_unique<EncodeWorker>(std::move(runnable), sinkFactory_,
                                             [this](const EncoderNotice &notice) { postNotice(notice); });
    worker_->start();
}

void RecordingEncoder::Stop()
{
    if (!worker_)
        return;
    // join waits for the worker to finish its file. Delivering the notices synchronously
    // afterwards means any queued deliveries find an empty queue.
    worker_->requestStop();
    worker_->join();
    worker_.reset();
    deliverNotices();
}

bool RecordingEncoder::ContinueIn(const QString &path)
{
    // A worker that has finished counts as not running, so false is returned.
    if (!isWorking())
        return false;
    worker_->requestContinueIn(path);
    return true;
}

void RecordingEncoder::Pause()
{
    if (worker_)
        worker_->setPaused(true);
}

void RecordingEncoder::Resume()
{
    if (worker_)
        worker_->setPaused(false);
}

bool RecordingEncoder::isWorking() const
{
    // A worker left over from a run that ended on its own still exists, but does not count as
    // working.
    return worker_ && !worker_->hasFinished();
}

void RecordingEncoder::setOutputSinkFactory(OutputSinkFactory factory)
{
    // An empty factory restores writing to real files.
    sinkFactory_ = factory ? std::move(factory) : OutputSinkFactory(&FileSink::create);
}

int RecordingEncoder::fail(const QString &errorText)
{
    lastErrorText_ = errorText;
    return -1;
}

// Runs on the worker thread: queues the notice and asks the owner's thread
// to deliver it, without waiting for that.
void RecordingEncoder::postNotice(const EncoderNotice &notice)
{
    {
        std::lock_guard lock(noticesMutex_);
        notices_.push_back(notice);
    }
    // The queued call runs in the encoder's thread. With this as the context, Qt drops the call if
    // the encoder is destroyed first. A single delivery drains every queued notice, so later calls
    // may find nothing to emit.
    QMetaObject::invokeMethod(this, [this] { deliverNotices(); }, Qt::QueuedConnection);
}

// Emits the queued notices in order; a handler may call back into the encoder.
void RecordingEncoder::deliverNotices()
{
    // The mutex is released before each emit. A handler that calls Stop or Start, which call
    // deliverNotices themselves, or a worker posting more notices, therefore never waits on this
    // lock, and order is kept because all callers pop the same queue front.
    while (true) {
        EncoderNotice notice;
        {
            std::lock_guard lock(noticesMutex_);
            if (notices_.empty())
                return;
            notice = notices_.front();
            notices_.pop_front();
        }
        if (const auto *info = std::get_if<ProgressInfo>(&notice)) {
            emit progress(*info);
            continue;
        }
        const auto &ending = std::get<TerminateInfo>(notice);
        // The run's final notice releases the worker before the signal, so a handler that calls
        // Start finds a clean state.
        if (ending.taskIndex < 0)
            releaseFinishedWorker();
        emit terminated(ending);
    }
}

void RecordingEncoder::releaseFinishedWorker()
{
    // Only a worker that reports it has finished is joined and freed, and a running one is left
    // alone.
    if (worker_ && worker_->hasFinished()) {
        worker_->join();
        worker_.reset();
    }
}
