/*
 * Shared helpers for the encoder tests and the record helper program: option strings like the ones
 * the recording channel passes, generated picture sources, a single call that queues and starts
 * one recording task, and ffprobe-based inspection of the written files. A test builds a picture
 * function, with movingPicture or its own code, and turns it into the adapter's frame source
 * through asFrames. It then records with startRecording and afterwards reads the file back with
 * probeVideo to compare streams, frame counts and picture types. runTool runs any other
 * command-line tool and reports success only on a normal exit with code 0.
 */
#include "EncoderTestSupport.h"

#include <QColor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <memory>

QString channelInputOptions(const QString &frameSize, bool realTime)
{
    // With realTime false the " -re" flag is left out, so the encoder takes frames as fast as the
    // source gives them instead of pacing them to the clock; channelInputOptions("640x480", false)
    // ends in "-s 640x480".
    return QStringLiteral("-f frameinput -input_type canvas -pix_fmt bgr24 -r 30/1 -s ") + frameSize
        + (realTime ? QStringLiteral(" -re") : QString());
}

QString channelOutputOptions(const QString &bitRateKbps, const QString &frameSize)
{
    // The bit rate is placed directly before "k", so "1000" gives "-b:v 1000k"; the explicit
    // "-pix_fmt", "-r" and "-s" options follow "-target pal-dvd" in the string.
    return QStringLiteral("-c:v libx264 -c:a libmp3lame -b:v ") + bitRateKbps
        + QStringLiteral("k -target pal-dvd -pix_fmt yuv420p -r 30/1 -s ") + frameSize
        + QStringLiteral(" -vsync -1");
}

std::function<QImage()> movingPicture(QSize size)
{
    // The counter lives in a shared_ptr so every copy of the returned function advances one common
    // count, and it is atomic so calls from different threads each get their own number.
    auto calls = std::make_shared<std::atomic<int>>(0);
    return [size, calls] {
        QImage picture(size, QImage::Format_RGB32);
        const int call = (*calls)++;
        // The hue steps 7 degrees a call and wraps at 360: call 0 is hue 0, call 52 is 364 % 360 =
        // 4.
        picture.fill(QColor::fromHsv((call * 7) % 360, 200, 200));
        // The bar's left edge moves 5 pixels a call and wraps at the width: at width 640, call 130
        // gives 650 % 640 = 10.
        const int barX = (call * 5) % size.width();
        // Only every eighth row gets the bar, and its length is cut to the pixels left in the row,
        // so at width 640 with barX 620 only 20 pixels are written.
        for (int y = 0; y < size.height(); y += 8)
            std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)) + barX,
                        std::min(40, size.width() - barX), qRgb(255, 255, 255));
        return picture;
    };
}

bool startRecording(RecordingEncoder &encoder, const FrameInputAdapter &adapter, const QString &path,
                    const QString &inputOptions, const QString &outputOptions)
{
    // Clearing first leaves exactly one task, so the index AddTask returns is the one SetOutput
    // configures; ClearTasks throws while the encoder is working, so the encoder must be stopped.
    encoder.ClearTasks();
    const int taskIndex = encoder.AddTask(adapter, inputOptions);
    // A negative index is a refusal, and the reason is logged so that a failed
    // QVERIFY(startRecording(...)) shows it; the refused task is not removed here.
    if (taskIndex < 0) {
        qWarning("AddTask failed: %s", qPrintable(encoder.lastErrorText()));
        return false;
    }
    if (encoder.SetOutput(taskIndex, path, outputOptions) < 0) {
        qWarning("SetOutput failed: %s", qPrintable(encoder.lastErrorText()));
        return false;
    }
    // Start's outcome is not checked; failures after this point, such as a file that cannot be
    // opened, arrive later through the terminated signal.
    encoder.Start();
    return true;
}

int ProbedVideo::gopLength() const
{
    const qsizetype first = pictureTypes.indexOf(QLatin1Char('I'));
    const qsizetype second = first < 0 ? -1 : pictureTypes.indexOf(QLatin1Char('I'), first + 1);
    return second < 0 ? 0 : int(second - first);
}

bool runTool(const QString &program, const QStringList &arguments, QString *errorOutput,
             int timeoutMs)
{
    // If the program cannot start or does not finish within timeoutMs, waitForFinished returns
    // false and so does this function; the QProcess destructor then kills a process that is still
    // running.
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    if (errorOutput)
        *errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    // Success needs all three: finished in time, no crash, exit code 0.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

ProbedVideo probeVideo(const QString &path)
{
    // Two ffprobe runs are made: one for format and stream data as JSON, one for the picture type
    // of each frame of the first video stream. When ffprobe fails or the file is missing, the JSON
    // is empty, the fields keep their defaults and errors holds what ffprobe printed.
    ProbedVideo probed;
    QProcess streams;
    streams.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
                   QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    streams.waitForFinished(60000);
    probed.errors = QString::fromLocal8Bit(streams.readAllStandardError());
    const QJsonObject root = QJsonDocument::fromJson(streams.readAllStandardOutput()).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    probed.formatName = format.value(QStringLiteral("format_name")).toString();
    // ffprobe writes duration and bit_rate as JSON strings, hence toString before the number
    // conversion; a missing key gives 0.
    probed.durationSec = format.value(QStringLiteral("duration")).toString().toDouble();
    probed.bitRateBps = format.value(QStringLiteral("bit_rate")).toString().toLongLong();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("audio"))
            ++probed.audioStreams;
        // With several video streams, videoStreams counts all of them but the fields below keep
        // the last stream's values.
        if (type != QLatin1String("video"))
            continue;
        ++probed.videoStreams;
        probed.codecName = stream.value(QStringLiteral("codec_name")).toString();
        probed.width = stream.value(QStringLiteral("width")).toInt();
        probed.height = stream.value(QStringLiteral("height")).toInt();
        probed.frameRate = stream.value(QStringLiteral("r_frame_rate")).toString();
        probed.pixelFormat = stream.value(QStringLiteral("pix_fmt")).toString();
    }

    QProcess frames;
    frames.start(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("frame=pict_type"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                  path});
    frames.waitForFinished(60000);
    probed.errors += QString::fromLocal8Bit(frames.readAllStandardError());
    const QString types = QString::fromLatin1(frames.readAllStandardOutput());
    // With csv=p=0 each frame prints one line such as "I" or "P"; keeping only the first letter of
    // each trimmed line makes pictureTypes one letter per decoded frame.
    for (const QString &line : types.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        probed.pictureTypes += line.trimmed().left(1);
    return probed;
}

std::function<SharedFrame()> asFrames(std::function<QImage()> pictures)
{
    // A null picture becomes a null frame, so a source that returns QImage() delivers no frame for
    // that call.
    return [pictures = std::move(pictures)]() -> SharedFrame {
        const QImage picture = pictures();
        return picture.isNull() ? nullptr : frameOfPicture(picture);
    };
}
