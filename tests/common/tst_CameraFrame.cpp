#include "common/CameraFrame.h"
#include "common/FrameStamp.h"

#include <QtTest>

namespace {

const QString stampText = QStringLiteral("2026-12-12 16:59:01");

// The YUV frame as RGB, the way a player shows a recording.
QImage pictureOf(const AVFrame &frame)
{
    QImage picture(frame.width, frame.height, QImage::Format_RGB32);
    SwsContextPtr scaler(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                        frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr));
    uint8_t *planes[1] = {picture.bits()};
    const int lineSizes[1] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, lineSizes);
    return picture;
}

// Mean difference of the three channels over a rectangle, 0..255.
double meanDifference(const QImage &a, const QImage &b, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * area.width() * area.height());
}

// Of the pixels where the reference shows the letters' white cores, the share
// that is near white in the picture too (not tinted by the background).
double whiteLettersKept(const QImage &picture, const QImage &reference, QRect area)
{
    int cores = 0;
    int kept = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb r = reference.pixel(x, y);
            if (std::min({qRed(r), qGreen(r), qBlue(r)}) < 240)
                continue;
            ++cores;
            const QRgb p = picture.pixel(x, y);
            kept += std::min({qRed(p), qGreen(p), qBlue(p)}) > 200;
        }
    }
    return cores ? double(kept) / cores : 0;
}

} // namespace

class CameraFrameTest : public QObject
{
    Q_OBJECT
private slots:
    void recordedStampLooksLikeTheSnapshotStamp_data();
    void recordedStampLooksLikeTheSnapshotStamp();
    void stampFollowsItsText();
    void frameWithoutStampKeepsThePicture();
};

void CameraFrameTest::recordedStampLooksLikeTheSnapshotStamp_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("dark blue") << QColor(20, 30, 120);
    QTest::newRow("mid grey") << QColor(128, 128, 128);
    QTest::newRow("red") << QColor(Qt::red);
}

// The stamp drawn into the recorded YUV form and the one a snapshot draws on
// the RGB picture are the same letters in the same place.
void CameraFrameTest::recordedStampLooksLikeTheSnapshotStamp()
{
    QFETCH(QColor, background);
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(background);
    const SharedFrame frame = frameOfPicture(picture, stampText);
    QVERIFY(frame->recorded);
    QCOMPARE(frame->recorded->format, int(AV_PIX_FMT_YUV420P));

    const QImage recorded = pictureOf(*frame->recorded);
    const QImage snapshot = frame->stampedPicture();
    // What recording the stamped RGB picture would give: the same colour conversion and chroma sharing.
    const QImage snapshotRecorded = pictureOf(*yuvFrameOf(snapshot));
    const QImage unstamped = pictureOf(*yuvFrameOf(picture));
    const QRect stampArea(0, 0, 200, 24);
    // The letters are there: the corner differs clearly from the bare picture...
    QVERIFY2(meanDifference(recorded, unstamped, stampArea) > 10,
             qPrintable(QString::number(meanDifference(recorded, unstamped, stampArea))));
    // ...and matches the snapshot's letters.
    QVERIFY2(meanDifference(recorded, snapshotRecorded, stampArea) < 3,
             qPrintable(QString::number(meanDifference(recorded, snapshotRecorded, stampArea))));
    QVERIFY2(whiteLettersKept(recorded, snapshot, stampArea) > 0.9,
             qPrintable(QString::number(whiteLettersKept(recorded, snapshot, stampArea))));
    // Below the stamp the picture is untouched.
    const QRect rest(0, 40, 640, 440);
    QCOMPARE(recorded.copy(rest), unstamped.copy(rest));
}

// A stamp kept between frames must redraw its letters when the time changes.
void CameraFrameTest::stampFollowsItsText()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::black);
    YuvTimeStamp stamp;
    FramePtr first = yuvFrameOf(picture);
    FramePtr second = yuvFrameOf(picture);
    FramePtr again = yuvFrameOf(picture);
    stamp.stamp(*first, QStringLiteral("2026-12-12 16:59:01"));
    stamp.stamp(*second, QStringLiteral("2026-12-12 16:59:08"));
    stamp.stamp(*again, QStringLiteral("2026-12-12 16:59:01"));
    const QRect stampArea(0, 0, 200, 24);
    QVERIFY(meanDifference(pictureOf(*first), pictureOf(*second), stampArea) > 0.5);
    QCOMPARE(pictureOf(*first), pictureOf(*again));
}

void CameraFrameTest::frameWithoutStampKeepsThePicture()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const SharedFrame frame = frameOfPicture(picture);
    QCOMPARE(frame->stampedPicture(), picture);
    QCOMPARE(pictureOf(*frame->recorded), pictureOf(*yuvFrameOf(picture)));
    QVERIFY(!yuvFrameOf(QImage()));
}

QTEST_MAIN(CameraFrameTest)
#include "tst_CameraFrame.moc"
