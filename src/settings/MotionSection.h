#pragma once

#include "common/MotionOptions.h"
#include "settings/IniFile.h"

#include <QList>
#include <QString>

// The settings file's section [Motion]: Enabled ("1"/"0"), Sensitivity
// ("Low"/"Medium"/"High") and Excluded1..Excluded4 (see ExcludedAreas.h).

QString motionSectionName();

// The options the section holds; every key missing or not understood takes
// its default (on, Medium, nothing excluded).
MotionOptions readMotionSection(const IniFile &ini);

// Every key of the section, for one write of the file.
QList<IniFile::Entry> motionSectionEntries(const MotionOptions &options);

QString sensitivityName(MotionSensitivity sensitivity);
// Medium for anything but the three names (in any case).
MotionSensitivity sensitivityFromName(const QString &name);
