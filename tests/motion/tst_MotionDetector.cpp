/*
 * Tests MotionDetector by feeding it synthetic 160x120 grey frames, each standing for 0.1 s, and
 * checking which frames it marks as motion. A scene is a function from frame number to picture. It
 * starts from a cached textured still image, may have blocks drawn on it or its brightness
 * changed, and is then given seeded noise. play() runs one fresh detector over a scene in frame
 * order and gathers each verdict's motion flag and recalibration into a Run. The tests compare
 * that Run's first, last and count of motion frames with when the scene actually changes.
 */
#include "motion/MotionDetector.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

namespace {

// Also used as the row stride handed to analyse, so frame rows are packed with no padding.
constexpr int width = 160;
constexpr int height = 120;
// Passed to every analyse call as the elapsed time per frame, and used to turn settleSeconds into
// a frame count.
constexpr double frameSeconds = 0.1; // analysed ten times a second

// A still, textured scene: stripes and blotches between 60 and 180.
std::vector<uint8_t> stillScene()
{
    // The lambda runs once, on the first call. Later calls return a copy of the cached picture by
    // value, so each scene can draw on its own copy.
    static const std::vector<uint8_t> scene = [] {
        std::vector<uint8_t> drawn(width * height);
        // By the formula, the lowest pixel is 120-40-10=70 and the highest 120+40+20-10=170, so
        // the uint8_t cast never wraps and noise of a few levels stays inside 0..255.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                drawn[y * width + x] =
                    uint8_t(120 + 40 * std::sin(x * 0.21) * std::cos(y * 0.13) + ((x / 16 + y / 12) % 2) * 20 - 10);
        return drawn;
    }();
    return scene;
}

// A scene in time: frame n of it, with sensor noise.
using Scene = std::function<std::vector<uint8_t>(int frame)>;

// Seeding from the frame number makes frame n's noise the same in every run and at every
// sensitivity. bounded(2a+1)-a gives an integer in [-a, a], so amplitude 6 yields -6..6, and the
// clamp keeps the result inside 0..255.
std::vector<uint8_t> withNoise(std::vector<uint8_t> picture, int frame, int amplitude)
{
    QRandomGenerator noise(quint32(frame * 7919 + 13));
    for (uint8_t &pixel : picture)
        pixel = uint8_t(std::clamp(int(pixel) + int(noise.bounded(2 * amplitude + 1)) - amplitude, 0, 255));
    return picture;
}

// The loops are clipped to the picture, so a block with a negative left edge is drawn only where
// it overlaps, and one wholly outside draws nothing.
void drawBlock(std::vector<uint8_t> &picture, int left, int top, int w, int h, uint8_t value)
{
    for (int y = std::max(0, top); y < std::min(height, top + h); ++y)
        for (int x = std::max(0, left); x < std::min(width, left + w); ++x)
            picture[y * width + x] = value;
}

struct Run
{
    QList<bool> motion;
    int recalibrations = 0;
    // indexOf and lastIndexOf return -1 when no frame had motion, which fails every range check
    // below.
    int firstMotion() const { return int(motion.indexOf(true)); }
    int lastMotion() const { return int(motion.lastIndexOf(true)); }
    int motionFrames() const { return int(motion.count(true)); }
};

// The detector is built fresh per call, so no learned background carries over between test cases
// or sensitivities.
Run play(const Scene &scene, int frames, MotionSettings settings = {})
{
    MotionDetector detector(settings);
    Run run;
    for (int frame = 0; frame < frames; ++frame) {
        const std::vector<uint8_t> picture = scene(frame);
        const MotionVerdict verdict = detector.analyse(picture.data(), width, height, width, frameSeconds);
        run.motion << verdict.motion;
        // The bool recalibrated adds 0 or 1 per frame.
        run.recalibrations += verdict.recalibrated;
    }
    return run;
}

// A person-sized dark figure (a tenth of the height wide, half of it tall)
// walking across in 3 s, entering at frame 20.
std::vector<uint8_t> crossing(int frame)
{
    std::vector<uint8_t> picture = stillScene();
    // The block is drawn for steps 0 to 30 (frames 20 to 50). Its left edge is -16+step*176/30:
    // step 0 gives -16, wholly off the left, and step 30 gives 160, just past the right. So the
    // figure is visible on frames 21 to 49.
    const int step = frame - 20;
    if (step >= 0 && step <= 30)
        drawBlock(picture, -16 + step * (width + 16) / 30, 40, 16, 60, 25);
    return withNoise(picture, frame, 6);
}

} // namespace

class MotionDetectorTest : public QObject
{
    Q_OBJECT
private slots:
    void crossingIsFoundAtOnceAndEndsAfterIt_data();
    void crossingIsFoundAtOnceAndEndsAfterIt();
    void scenesWithoutMotion_data();
    void scenesWithoutMotion();
    void parkedObjectStopsCounting();
    void excludedAreaNeverCounts();
};

void MotionDetectorTest::crossingIsFoundAtOnceAndEndsAfterIt_data()
{
    QTest::addColumn<int>("sensitivity");
    QTest::newRow("low") << int(MotionSensitivity::Low);
    QTest::newRow("medium") << int(MotionSensitivity::Medium);
    QTest::newRow("high") << int(MotionSensitivity::High);
}

void MotionDetectorTest::crossingIsFoundAtOnceAndEndsAfterIt()
{
    QFETCH(int, sensitivity);
    const Run run = play(crossing, 80, {static_cast<MotionSensitivity>(sensitivity), {}});
    // In within 0.3 s of entering (frame 20), out within 0.3 s of leaving (frame 50).
    QVERIFY2(run.firstMotion() >= 20 && run.firstMotion() <= 23, qPrintable(QString::number(run.firstMotion())));
    // The last visible frame is 49, and from frame 50 on the scene is still again.
    QVERIFY2(run.lastMotion() >= 48 && run.lastMotion() <= 53, qPrintable(QString::number(run.lastMotion())));
    // At least 25 of the 29 frames with the figure in view must be flagged.
    QVERIFY2(run.motionFrames() >= 25, qPrintable(QString::number(run.motionFrames())));
}

void MotionDetectorTest::scenesWithoutMotion_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<int>("frames");
    // Noise amplitude 10 is larger than the 6 used for the crossing, yet must still yield no
    // motion.
    QTest::newRow("sensor noise") << Scene([](int frame) { return withNoise(stillScene(), frame, 10); }) << 100;
    QTest::newRow("small object below the minimum area") << Scene([](int frame) {
        std::vector<uint8_t> picture = stillScene();
        // A 3x3 black block, nine pixels, moving one pixel right each frame.
        drawBlock(picture, 10 + frame, 60, 3, 3, 0);
        return withNoise(picture, frame, 6);
    }) << 100;
    QTest::newRow("lights switched on and off") << Scene([](int frame) {
        std::vector<uint8_t> picture = stillScene();
        // Frames 30–59 and 90–119 are brightened by 30 plus (160-x)/2, i.e. +110 at x=0 and +31 at
        // x=159, clamped at 255. The whole picture jumps at once, both on and off.
        if ((frame / 30) % 2 == 1) // a lamp: brighter, and more so on the left
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    picture[y * width + x] = uint8_t(std::min(255, picture[y * width + x] + 30 + (width - x) / 2));
        return withNoise(picture, frame, 6);
    }) << 120;
    QTest::newRow("slow dimming, as at sunset") << Scene([](int frame) {
        std::vector<uint8_t> picture = stillScene();
        for (uint8_t &pixel : picture)
            pixel = uint8_t(pixel * std::max(0.3, 1.0 - frame * 0.003));
        return withNoise(picture, frame, 6);
    }) << 230;
    QTest::newRow("exposure jumping") << Scene([](int frame) {
        std::vector<uint8_t> picture = stillScene();
        // The gain toggles every 20 frames, so the picture jumps to 1.35 times brighter and back,
        // clamped at 255.
        const double gain = (frame / 20) % 2 ? 1.35 : 1.0;
        for (uint8_t &pixel : picture)
            pixel = uint8_t(std::min(255.0, pixel * gain));
        return withNoise(picture, frame, 6);
    }) << 120;
    QTest::newRow("compression artefacts") << Scene([](int frame) {
        // 8x8 blocks each shifted a little, differently every frame.
        std::vector<uint8_t> picture = stillScene();
        QRandomGenerator blocks{quint32(frame)};
        for (int by = 0; by < height; by += 8)
            for (int bx = 0; bx < width; bx += 8) {
                // The shift is -6..6. 160 and 120 are both multiples of 8, so the blocks tile the
                // picture exactly and never index past an edge.
                const int shift = int(blocks.bounded(13)) - 6;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x)
                        picture[y * width + x] = uint8_t(std::clamp(picture[y * width + x] + shift, 0, 255));
            }
        return withNoise(picture, frame, 3);
    }) << 100;
}

void MotionDetectorTest::scenesWithoutMotion()
{
    QFETCH(Scene, scene);
    QFETCH(int, frames);
    // Each scene must stay silent at all three sensitivities, each with its own fresh detector.
    for (MotionSensitivity sensitivity : {MotionSensitivity::Low, MotionSensitivity::Medium, MotionSensitivity::High}) {
        const Run run = play(scene, frames, {sensitivity, {}});
        QVERIFY2(run.motionFrames() == 0, qPrintable(QString("sensitivity %1: %2 frames of motion, first at %3")
                                                         .arg(int(sensitivity))
                                                         .arg(run.motionFrames())
                                                         .arg(run.firstMotion())));
    }
}

// A car drives in and parks: motion while it comes, none once it has stood
// for the settle time.
void MotionDetectorTest::parkedObjectStopsCounting()
{
    const auto parking = [](int frame) {
        std::vector<uint8_t> picture = stillScene();
        // The block moves 5 px a frame from -40 and stops at x=60, which it reaches at frame 20
        // (-40+20*5=60). That frame is parkedAt.
        const int x = std::min(60, -40 + frame * 5);
        drawBlock(picture, x, 70, 40, 25, 230);
        return withNoise(picture, frame, 6);
    };
    const Run run = play(parking, 220);
    QVERIFY(run.firstMotion() >= 0 && run.firstMotion() <= 3);
    const int parkedAt = 20;
    // For example, with settleSeconds of 3 this is 20+30=50. The int conversion truncates.
    const int settled = parkedAt + int(MotionDetector::settleSeconds / frameSeconds);
    QVERIFY2(run.lastMotion() < settled, qPrintable(QString::number(run.lastMotion())));
}

void MotionDetectorTest::excludedAreaNeverCounts()
{
    MotionSettings settings;
    // Read as fractions of the picture, the band spans rows 36 to 108 of 120, which holds the
    // figure's rows 40 to 99 across the full width.
    settings.excluded = {QRectF(0, 0.3, 1, 0.6)}; // the band the figure walks through
    QCOMPARE(play(crossing, 80, settings).motionFrames(), 0);
    // The same scene without the exclusion does give motion, so the silence above comes from the
    // excluded area and not from the scene.
    QVERIFY(play(crossing, 80).motionFrames() > 0);
}

QTEST_MAIN(MotionDetectorTest)
#include "tst_MotionDetector.moc"
