#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QThread>

// A network camera on loopback for tests: an RTSP server (H.264, run by the
// GStreamer script beside this file) or an HTTP MJPEG server (ffmpeg serving
// one client). Started on a free port; killed, it is a camera gone from the
// network, and start() brings it back on the same port.
class LoopbackCameraServer
{
public:
    enum class Kind { Rtsp, Mjpeg };

    explicit LoopbackCameraServer(Kind kind, QString userInfo = {}) : kind_(kind), userInfo_(std::move(userInfo))
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
    }
    ~LoopbackCameraServer() { kill(); }

    // Waits until the server takes connections; false when it does not within 10 s.
    bool start()
    {
        kill();
        if (kind_ == Kind::Rtsp) {
            process_.start("/usr/bin/python3", {QStringLiteral(KAMVIST_TEST_SUPPORT_DIR "/rtsp_test_server.py"),
                                                QString::number(port_)});
            if (!process_.waitForReadyRead(10000))
                return false;
            return process_.readLine().trimmed() == "ready";
        }
        process_.start("ffmpeg", {"-v", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=30", "-c:v",
                                  "mjpeg", "-q:v", "5", "-f", "mpjpeg", "-listen", "1", url(false)});
        if (!process_.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            // Connecting would take the server's one client: only see that it listens.
            if (process_.state() == QProcess::Running && isListening())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    void kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The address a camera is configured with, with the user and password when there are some.
    QString url(bool withUserInfo = true) const
    {
        const QString user = withUserInfo && !userInfo_.isEmpty() ? userInfo_ + '@' : QString();
        const QString hostAndPort = user + QStringLiteral("127.0.0.1:") + QString::number(port_);
        return kind_ == Kind::Rtsp ? QStringLiteral("rtsp://") + hostAndPort + QStringLiteral("/cam")
                                   : QStringLiteral("http://") + hostAndPort + QStringLiteral("/cam.mjpg");
    }

private:
    // The port is bound by someone: /proc/net/tcp lists it in state LISTEN (0A).
    bool isListening() const
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray local = QStringLiteral(":%1 ").arg(port_, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && (fields[1] + ' ').endsWith(local) && fields[3] == "0A")
                return true;
        }
        return false;
    }

    Kind kind_;
    QString userInfo_;
    quint16 port_ = 0;
    QProcess process_;
};
