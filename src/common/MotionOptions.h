#pragma once

#include <QList>
#include <QRectF>

#include <array>

// How readily a camera's picture change is called motion.
enum class MotionSensitivity { Low, Medium, High };

// One camera's detection settings: the sensitivity, and rectangles where
// nothing counts (trees, a road, a clock), in fractions of the picture
// (0..1 across and down), so they hold for any capture size.
struct MotionSettings
{
    MotionSensitivity sensitivity = MotionSensitivity::Medium;
    QList<QRectF> excluded;

    bool operator==(const MotionSettings &) const = default;
};

// Motion detection as the operator set it: on or off for all cameras, one
// sensitivity, and each camera's excluded rectangles.
struct MotionOptions
{
    static constexpr int cameras = 4;

    bool enabled = true;
    MotionSensitivity sensitivity = MotionSensitivity::Medium;
    std::array<QList<QRectF>, cameras> excluded;

    // Camera N's settings (1..4).
    MotionSettings settingsOf(int camera) const { return {sensitivity, excluded.at(camera - 1)}; }

    bool operator==(const MotionOptions &) const = default;
};
