#include "motion/MotionDetector.h"

#include <algorithm>
#include <cmath>

namespace {

struct Thresholds
{
    int pixelDifference; // grey levels
    double minimumShare; // of the counted pixels
};

Thresholds thresholdsFor(MotionSensitivity sensitivity)
{
    switch (sensitivity) {
    case MotionSensitivity::Low: return {40, 0.02};
    case MotionSensitivity::High: return {18, 0.004};
    case MotionSensitivity::Medium: break;
    }
    return {28, 0.008};
}

// Grey levels the mean brightness may move between two pictures before it
// counts as lights switched; a figure walking in moves it by a few.
constexpr double brightnessJump = 12;

// Seconds for an unchanged pixel's background to follow its picture most of the way.
constexpr double quickSeconds = 1.0;

// Of an exponential average with time constant tau, the weight of a picture
// that comes `seconds` after the one before.
float weightFor(double seconds, double tau)
{
    return float(1.0 - std::exp(-std::max(seconds, 0.0) / tau));
}

} // namespace

MotionDetector::MotionDetector(const MotionSettings &settings) : settings_(settings)
{
}

void MotionDetector::reset()
{
    background_.clear();
    previousShare_ = 0;
    width_ = height_ = 0;
}

void MotionDetector::setIgnoredArea(const QRectF &area)
{
    if (area == ignored_)
        return;
    ignored_ = area;
    if (width_ > 0 && height_ > 0)
        buildMask(width_, height_); // the background stays as learnt
}

void MotionDetector::buildMask(int width, int height)
{
    width_ = width;
    height_ = height;
    counted_.assign(size_t(width) * height, 1);
    QList<QRectF> excluded = settings_.excluded;
    if (!ignored_.isEmpty())
        excluded.append(ignored_);
    for (const QRectF &area : excluded) {
        const int left = std::clamp(int(std::floor(area.left() * width)), 0, width);
        const int right = std::clamp(int(std::ceil(area.right() * width)), 0, width);
        const int top = std::clamp(int(std::floor(area.top() * height)), 0, height);
        const int bottom = std::clamp(int(std::ceil(area.bottom() * height)), 0, height);
        for (int y = top; y < bottom; ++y)
            std::fill(counted_.begin() + y * width + left, counted_.begin() + y * width + right, uint8_t(0));
    }
    countedPixels_ = int(std::count(counted_.begin(), counted_.end(), uint8_t(1)));
    changed_.assign(size_t(width) * height, 0);
}

MotionVerdict MotionDetector::analyse(const uint8_t *grey, int width, int height, int stride,
                                      double secondsSincePrevious)
{
    MotionVerdict verdict;
    if (width <= 2 || height <= 2)
        return verdict;
    if (width != width_ || height != height_ || background_.empty()) {
        buildMask(width, height);
        background_.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                background_[y * width + x] = grey[y * stride + x];
        return verdict;
    }
    if (countedPixels_ == 0)
        return verdict;

    // Brightness first: the picture is taken as gain x background + offset,
    // fitted over the whole picture, so dimming light and an exposure step are not motion.
    double sumPicture = 0, sumBackground = 0, sumProduct = 0, sumBackgroundSquared = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (counted_[y * width + x]) {
                const double p = grey[y * stride + x];
                const double b = background_[y * width + x];
                sumPicture += p;
                sumBackground += b;
                sumProduct += p * b;
                sumBackgroundSquared += b * b;
            }
        }
    }
    const double n = countedPixels_;
    const double variance = sumBackgroundSquared / n - (sumBackground / n) * (sumBackground / n);
    const double covariance = sumProduct / n - (sumPicture / n) * (sumBackground / n);
    const float gain = variance > 1.0 ? float(std::clamp(covariance / variance, 0.5, 2.0)) : 1.0f;
    const float offset = float(sumPicture / n - gain * sumBackground / n);

    const Thresholds thresholds = thresholdsFor(settings_.sensitivity);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const float difference = std::abs(float(grey[y * stride + x]) - (gain * background_[i] + offset));
            changed_[i] = counted_[i] && difference > thresholds.pixelDifference;
        }
    }
    // A changed pixel counts only with at least two changed neighbours of its four.
    int changedPixels = 0;
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (changed_[i]
                && changed_[i - 1] + changed_[i + 1] + changed_[i - width] + changed_[i + width] >= 2)
                ++changedPixels;
        }
    }
    verdict.changedShare = double(changedPixels) / countedPixels_;

    // Lights on or off: most of the picture at once, or a large part of it
    // from one picture to the next, which nothing walking does.
    // A jump of the whole picture's brightness is lights too, even where
    // saturated pixels keep the fit from explaining all of it.
    const bool sudden = (verdict.changedShare > suddenShare && previousShare_ < suddenShare / 4)
        || std::abs(sumPicture - sumBackground) / n > brightnessJump;
    previousShare_ = verdict.changedShare;
    if (verdict.changedShare > wholeSceneShare || sudden) {
        // Lights on or off: take the new scene as it is.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                background_[y * width + x] = grey[y * stride + x];
        verdict.recalibrated = true;
        verdict.changedShare = 0;
        previousShare_ = 0;
        return verdict;
    }
    verdict.motion = verdict.changedShare >= thresholds.minimumShare;

    const float quick = weightFor(secondsSincePrevious, quickSeconds);
    const float slow = weightFor(secondsSincePrevious, settleSeconds / 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const float picture = grey[y * stride + x];
            if (!changed_[i]) {
                background_[i] += (picture - background_[i]) * quick;
                continue;
            }
            // The scene's brightness is followed at once; what stands out, slowly.
            const float lit = gain * background_[i] + offset;
            background_[i] += (lit - background_[i]) * quick + (picture - lit) * slow;
        }
    }
    return verdict;
}
