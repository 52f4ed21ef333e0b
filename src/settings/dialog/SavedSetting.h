#pragma once

#include "common/AppError.h"
#include "common/Prompter.h"
#include "settings/TGlobal.h"

#include <QCoreApplication>

// Gives one setting its new value and saves the settings file. When the save
// is refused, the setting goes back to what it was and the operator is told
// why in a box. Returns whether the new value was saved.
template <typename Value>
bool saveSetting(TGlobal &settings, Prompter &prompter, Value TGlobal::*setting, const Value &changed)
{
    const Value before = settings.*setting;
    settings.*setting = changed;
    try {
        settings.SaveSettings();
        return true;
    } catch (const AppError &error) {
        settings.*setting = before;
        prompter.message(error.text(), QCoreApplication::applicationName(), Prompter::Icon::Critical);
        return false;
    }
}
