/*
 * Reads and writes the motion detection part of the settings for the dialog's motion group. Each
 * setter copies the current MotionOptions, changes one part of the copy, and hands it to save.
 * save skips the write when nothing differs; otherwise it calls saveSetting, which restores the
 * old options and tells the operator when the write fails. Cameras are numbered from 1, while the
 * excluded lists are indexed from 0.
 */
#include "settings/dialog/MotionSettingsControl.h"

#include "settings/dialog/SavedSetting.h"
#include "common/Prompter.h"
#include "settings/ExcludedAreas.h"
#include "settings/TGlobal.h"


#include <algorithm>
#include <iterator>

namespace {

// An entry's index is the sensitivity's position in the choice and in sensitivityCaptions, so both
// must keep the same order.
constexpr MotionSensitivity sensitivities[] = {MotionSensitivity::Low, MotionSensitivity::Medium,
                                               MotionSensitivity::High};

bool isCamera(int camera)
{
    return camera >= 1 && camera <= MotionOptions::cameras;
}

} // namespace

MotionSettingsControl::MotionSettingsControl(TGlobal &settings, Prompter &prompter)
    : settings_(settings), prompter_(prompter)
{
}

const QStringList &MotionSettingsControl::sensitivityCaptions()
{
    static const QStringList captions = {QStringLiteral("低"), QStringLiteral("中"), QStringLiteral("高")};
    return captions;
}

bool MotionSettingsControl::enabled() const
{
    return settings_.motion.enabled;
}

int MotionSettingsControl::sensitivityIndex() const
{
    // A sensitivity missing from the array gives the array's size, 3, one past the last valid
    // index.
    return int(std::find(std::begin(sensitivities), std::end(sensitivities), settings_.motion.sensitivity)
               - std::begin(sensitivities));
}

QList<QRectF> MotionSettingsControl::excludedAreas(int camera) const
{
    return isCamera(camera) ? settings_.motion.excluded[camera - 1] : QList<QRectF>();
}

bool MotionSettingsControl::setEnabled(bool enabled)
{
    MotionOptions changed = settings_.motion;
    changed.enabled = enabled;
    return save(changed);
}

bool MotionSettingsControl::setSensitivityIndex(int index)
{
    // An index outside the array returns false without showing a box.
    if (index < 0 || index >= int(std::size(sensitivities)))
        return false;
    MotionOptions changed = settings_.motion;
    changed.sensitivity = sensitivities[index];
    return save(changed);
}

bool MotionSettingsControl::setExcludedAreas(int camera, const QList<QRectF> &areas)
{
    if (!isCamera(camera))
        return false;
    MotionOptions changed = settings_.motion;
    // Held as the file will give them back, so what is shown is what is kept.
    changed.excluded[camera - 1] = excludedAreasInPicture(areas);
    return save(changed);
}

bool MotionSettingsControl::save(const MotionOptions &changed)
{
    // An unchanged value counts as saved, so picking the same choice again writes no file.
    if (changed == settings_.motion)
        return true;
    return saveSetting(settings_, prompter_, &TGlobal::motion, changed);
}
