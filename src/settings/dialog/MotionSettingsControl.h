#pragma once

#include "common/MotionOptions.h"

#include <QList>
#include <QRectF>
#include <QStringList>

class Prompter;
class TGlobal;

// The settings dialog's motion detection group without its widgets: what it
// shows, and each change saved at once like every other setting of the
// dialog. A save that fails shows why in a box and leaves the settings as
// they were.
class MotionSettingsControl
{
public:
    MotionSettingsControl(TGlobal &settings, Prompter &prompter);

    // "低", "中", "高": the sensitivities in the order of the choice.
    static const QStringList &sensitivityCaptions();

    bool enabled() const;
    int sensitivityIndex() const;
    // Camera 1..4's excluded rectangles; none for any other number.
    QList<QRectF> excludedAreas(int camera) const;

    // Each returns false when the settings file could not be written.
    bool setEnabled(bool enabled);
    bool setSensitivityIndex(int index);
    bool setExcludedAreas(int camera, const QList<QRectF> &areas);

private:
    bool save(const MotionOptions &changed);

    TGlobal &settings_;
    Prompter &prompter_;
};
