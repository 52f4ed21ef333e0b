#pragma once

#include "common/MotionOptions.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

// What one analysed picture showed.
struct MotionVerdict
{
    bool motion = false;
    double changedShare = 0;   // of the counted pixels, 0..1
    bool recalibrated = false; // a change over most of the picture at once: learnt, not motion
};

// Finds motion in a small grey picture (about 160 pixels wide) against a
// running average of the pictures before it:
// - the picture's overall brightness is matched to the background's first,
//   so dimming light and exposure steps do not count;
// - a pixel changes when it differs from the background by more than the
//   sensitivity's threshold; single specks (noise, compression artefacts)
//   are dropped by requiring changed neighbours;
// - motion is a changed share of the picture above the sensitivity's
//   minimum area; a change over most of the picture, or a large part of it
//   from one picture to the next (lights on or off), recalibrates instead;
// - the background follows unchanged pixels quickly and changed ones slowly,
//   so a parked car or a moved chair stops counting after some seconds.
// Not thread-safe: one detector per camera, used on its own worker.
class MotionDetector
{
public:
    explicit MotionDetector(const MotionSettings &settings = {});

    // The grey picture (one byte per pixel, `stride` bytes per row) and the
    // seconds since the previous one, for the background's adaptation.
    MotionVerdict analyse(const uint8_t *grey, int width, int height, int stride, double secondsSincePrevious);

    // Forgets the background (after a lost camera, a changed size).
    void reset();
    // A part of the picture (in fractions) that never counts, beside the
    // operator's excluded areas: where the program's own time stamp is.
    void setIgnoredArea(const QRectF &area);

    // Seconds a still object takes to become background.
    static constexpr double settleSeconds = 10.0;
    // A share of changed pixels above this is the whole scene changing.
    static constexpr double wholeSceneShare = 0.6;
    // ... and this much of it changing from one picture to the next.
    static constexpr double suddenShare = 0.2;

private:
    void buildMask(int width, int height);

    MotionSettings settings_;
    QRectF ignored_;
    int width_ = 0;
    int height_ = 0;
    std::vector<float> background_;
    std::vector<uint8_t> counted_; // 1 where a pixel is not excluded
    std::vector<uint8_t> changed_;
    int countedPixels_ = 0;
    double previousShare_ = 0;
};
