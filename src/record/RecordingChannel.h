#pragma once

#include "record/encoder/EncoderNotices.h"
#include "record/encoder/FrameInputAdapter.h"
#include "record/encoder/RecordingEncoder.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>

class Clock;
class FrameSlot;
class Prompter;
class RecordingFolders;
class TGlobal;
class Tdbhouse;

// What the channel's small control panel shows. The panel is never shown to the
// operator; the recording control clicks its buttons in code.
struct ChannelPanelState
{
    bool openEnabled = true;
    bool startEnabled = false;
    bool stopEnabled = false;
    bool pauseEnabled = false;
    bool resumeEnabled = false;
    bool setupEnabled = true; // pictures, clear, audio and the frame-delay controls
    bool frameDelayFieldEnabled = true;
    QString status;           // frame number, rate, size and time of the recording
    QString output;           // the file named last (camera 1's panel)
    QStringList log;          // failures (the panels of cameras 2 to 4)
};

// One camera's recording channel: names and catalogues each new file, and
// encodes the camera's frame slot into it in real time.
class RecordingChannel : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        int camera = 1;               // 1 to 4: file suffix "_N.mpg", catalogue wjid
        QString frameSize;            // "640x480", or "320x240" for camera 4
        FrameSlot *frameSlot = nullptr;
        Prompter *prompter = nullptr;
        const Clock *clock = nullptr;
        QString programFolder;     // with a trailing "/"
        const TGlobal *settings = nullptr; // the save folder and the quality, read at each start
        // Where each save folder recorded into is noted; optional.
        RecordingFolders *recordingFolders = nullptr;
    };

    explicit RecordingChannel(const Setup &setup);
    // Camera 4 records at the smaller size.
    static QString frameSizeFor(int camera) { return camera == 4 ? "320x240" : "640x480"; }
    ~RecordingChannel() override;

    void setCatalogue(Tdbhouse *catalogue) { dbhouse_ = catalogue; }

    // Names the next file and writes its catalogue row.
    void btnOpenClick();
    // Open and start: a new file and its row, and encoding into it. A quiet
    // start (a retry nobody asked for) reports its failures only through
    // failure(), never in a box. Throws AppError when the row cannot be written.
    void startRecording(bool quiet);
    // The rotation: the next file is named and catalogued as a start does, and
    // the running recording continues into it between two frames. Throws
    // AppError when the row cannot be written; the recording then goes on in
    // its file as it was.
    void continueInNewFile();
    // Starts encoding into the file named last.
    void btnStartClick();
    // Stops encoding and returns once the file is finished.
    void btnStopClick();
    // Pauses the running recording.
    void btnPauseClick();
    // Resumes a paused recording.
    void btnResumeClick();
    // Switches the encoder's preview.
    void chkPreviewClick(bool previewOn);
    // Sets the encoder library's log level (0 quiet to 7 debug).
    void cboLogLevelChange(int levelIndex);
    // Enables the frame-delay field exactly when its box is ticked.
    void chkFrameDelayClick(bool ticked);
    // Enables "open" again.
    void btnPicturesClick();

    // The encoder's request for a picture (worker thread): the frame slot's current frame.
    SharedFrame FIAReadFrameCanvas();
    // Of the pictures the encoder asked for since the channel was made: how many
    // were the one it had already (the camera sent nothing new in time), and how
    // many newer ones it never saw (the camera sent faster than the recording takes).
    quint64 repeatedFrameCount() const { return repeatedFrames_; }
    quint64 skippedFrameCount() const { return skippedFrames_; }
    // Progress notice: the status line shows frame number, rate, size and time.
    void FFEncoderProgress(const ProgressInfo &info);
    // End notice: resets the panel and reports a failed recording.
    void FFEncoderTerminate(const TerminateInfo &info);

    int camera() const { return setup_.camera; }
    QString outputPath() const { return outputPath_; }
    QString frameRate() const { return frameRate_; }
    QString frameSize() const { return setup_.frameSize; }
    QString inputOptions() const;
    QString outputOptions() const;
    bool isRecording() const { return FFEncoder.isWorking(); }
    // The catalogue row of the file being recorded into; 0 when not recording,
    // and 0 while its row waits in the catalogue server's queue (no id yet).
    qint64 catalogueRow() const { return isRecording() && rowId_ > 0 ? rowId_ : 0; }
    // Why the last recording could not start or broke off; empty once frames flow.
    QString failure() const { return failure_; }
    // Whether the file being written is still the one at its path: false once
    // the file or its folder was removed or replaced while recording.
    bool outputFileInPlace() const;
    // Ends a recording whose file is gone from its place; the reason becomes failure().
    void abandonMovedOutput();
    const ChannelPanelState &panelState() const { return panel_; }

    RecordingEncoder FFEncoder;
    FrameInputAdapter FIA;

signals:
    // The panel state changed.
    void panelChanged();

private:
    void setIdlePanel();
    void reportStartFailure();
    void reportFailure(const QString &text);
    void warnOperator(const QString &text);
    void discardEmptyRecording();

    Setup setup_;
    QString frameRate_ = QStringLiteral("30/1");
    Tdbhouse *dbhouse_ = nullptr;
    QString outputPath_;
    qint64 rowId_ = -1;            // the row of outputPath_; 0 while it waits for the catalogue server
    bool quiet_ = false;           // the current recording was started by a retry
    QString failure_;
    std::optional<std::pair<quint64, quint64>> outputIdentity_; // device and inode, once frames flow
    ChannelPanelState panel_;
    quint64 lastPictureCount_ = 0;         // worker thread only
    std::atomic<quint64> repeatedFrames_{0};
    std::atomic<quint64> skippedFrames_{0};
};
