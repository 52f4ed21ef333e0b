/*
 * Builds test recordings in which every frame carries its own index. Each picture is a textured
 * grey scene with a moving bright bar and 20 blocks coding the index in binary. The pictures are
 * piped as raw frames into an ffmpeg process, and pictureIndex reads the index back from a decoded
 * picture. GrowingCopy copies a finished file to a new path on its own thread in timed bursts, so
 * a reader can face a growing file: start() launches the thread, waitUntilCopied() polls the
 * shared progress, and the destructor cancels and joins.
 */
#include "IndexedRecording.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// 20 bits fill two rows of ten 64x48 blocks, the top 96 rows and 640 columns of the picture.
constexpr int blockWidth = 64;
constexpr int blockHeight = 48;
constexpr int blocksPerRow = 10;
constexpr int bitCount = 20;

const QImage &texturedScene()
{
    static const QImage scene = [] {
        QImage drawn(indexedFrameSize, QImage::Format_Grayscale8);
        for (int y = 0; y < drawn.height(); ++y) {
            uchar *line = drawn.scanLine(y);
            for (int x = 0; x < drawn.width(); ++x)
                line[x] = uchar(110 + 50 * std::sin(x * 0.07) * std::cos(y * 0.05));
        }
        return drawn;
    }();
    return scene;
}

QRect blockOf(int bit)
{
    return QRect((bit % blocksPerRow) * blockWidth, (bit / blocksPerRow) * blockHeight, blockWidth, blockHeight);
}

} // namespace

QImage indexedPicture(int index)
{
    QImage picture = texturedScene().copy();
    // The bar moves 6 px per index and wraps within width-40, so the 40-pixel-wide bar always
    // fits. Its rows start 40 below the code blocks and end 40 above the bottom.
    const int barX = (index * 6) % (picture.width() - 40);
    for (int y = 2 * blockHeight + 40; y < picture.height() - 40; ++y)
        std::memset(picture.scanLine(y) + barX, 230, 40);
    for (int bit = 0; bit < bitCount; ++bit) {
        const QRect block = blockOf(bit);
        // The levels 235 and 16 lie far from the 60..190 band pictureIndex rejects, so lossy
        // coding can shift them a long way and still read correctly.
        const uchar level = (index >> bit) & 1 ? 235 : 16;
        for (int y = block.top(); y <= block.bottom(); ++y)
            std::memset(picture.scanLine(y) + block.left(), level, block.width());
    }
    return picture;
}

int pictureIndex(const QImage &picture)
{
    // A picture of any other size yields -1.
    if (picture.size() != indexedFrameSize)
        return -1;
    int index = 0;
    for (int bit = 0; bit < bitCount; ++bit) {
        const QPoint centre = blockOf(bit).center();
        int sum = 0;
        // dx and dy run -8..7, a 16x16 patch of 256 pixels around each block centre, hence the
        // division by 256.
        for (int dy = -8; dy < 8; ++dy)
            for (int dx = -8; dx < 8; ++dx)
                sum += qGray(picture.pixel(centre.x() + dx, centre.y() + dy));
        const int mean = sum / 256;
        // A mean of 61..189 is neither level, so the picture is not read as an index at all. For
        // example, 120 returns -1, 200 sets the bit and 30 clears it.
        if (mean > 60 && mean < 190)
            return -1;
        if (mean >= 190)
            index |= 1 << bit;
    }
    return index;
}

bool writeIndexedRecording(const QString &path, int firstIndex, int frameCount, QString *errorText,
                           int bitRateKbps)
{
    const QString size = QStringLiteral("%1x%2").arg(indexedFrameSize.width()).arg(indexedFrameSize.height());
    // ffmpeg reads raw grey frames of indexedFrameSize at indexedFrameRate from its standard
    // input.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "gray",
                          "-s", size, "-r", QString::number(indexedFrameRate), "-i", "pipe:0"};
    // The recording channel's output options.
    arguments << QStringLiteral("-c:v libx264 -c:a libmp3lame -b:v %1k -target pal-dvd -pix_fmt yuv420p -r 30/1 "
                                "-s %2 -vsync -1")
                     .arg(bitRateKbps)
                     .arg(size)
                     .split(u' ');
    arguments << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForStarted()) {
        *errorText = QStringLiteral("ffmpeg does not start: %1").arg(ffmpeg.errorString());
        return false;
    }
    for (int index = firstIndex; index < firstIndex + frameCount; ++index) {
        const QImage picture = indexedPicture(index);
        ffmpeg.write(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes());
        // Waits while more than 4 MiB is queued, so memory stays bounded however many frames are
        // written.
        while (ffmpeg.bytesToWrite() > 4 * 1024 * 1024)
            ffmpeg.waitForBytesWritten(1000);
    }
    // Closing standard input gives ffmpeg end of input, without which it would not finish.
    ffmpeg.closeWriteChannel();
    // Waits up to 600 s. A timeout, crash or nonzero exit returns false with ffmpeg's error
    // output.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        *errorText = QString::fromUtf8(ffmpeg.readAllStandardError());
        return false;
    }
    return true;
}

GrowingCopy::GrowingCopy(QString source, QString target, int durationMs, int burstMs)
    : source_(std::move(source)), target_(std::move(target)), durationMs_(durationMs), burstMs_(burstMs)
{
}

GrowingCopy::~GrowingCopy()
{
    // Setting cancel before joining stops the copy loop at its next burst check, rather than
    // letting it run the full duration.
    cancel_ = true;
    join();
}

void GrowingCopy::start()
{
    thread_ = std::thread([this] { copy(); });
}

void GrowingCopy::join()
{
    if (thread_.joinable())
        thread_.join();
}

void GrowingCopy::waitUntilCopied(qint64 bytes) const
{
    // Polls every 10 ms. It also returns once done_ is set, even if the count was never reached,
    // for instance after an open failure.
    while (copiedBytes_ < bytes && !done_)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void GrowingCopy::copy()
{
    QFile source(source_);
    QFile target(target_);
    // NewOnly fails when the target already exists. Then done_ is set with nothing copied.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        done_ = true;
        return;
    }
    const QByteArray bytes = source.readAll();
    // For example, 3000 ms with 500 ms bursts gives 6 bursts, each adding a sixth of the file. A
    // duration shorter than one burst still gives one.
    const int bursts = std::max(1, durationMs_ / burstMs_);
    const auto start = std::chrono::steady_clock::now();
    for (int burst = 1; burst <= bursts && !cancel_; ++burst) {
        // Sleeping until a time measured from start keeps bursts on schedule even when writes take
        // time.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(qint64(burst) * burstMs_));
        // The last burst gives end equal to the full size, so the whole file is written unless
        // cancelled.
        const qint64 end = bytes.size() * burst / bursts;
        target.write(bytes.constData() + copiedBytes_, end - copiedBytes_);
        target.flush();
        // Updated only after the write and flush, so waiters see a count already handed to the
        // file.
        copiedBytes_ = end;
    }
    done_ = true;
}
