#pragma once

#include <QPushButton>

// A button of a settings group: named for the tests, and never the dialog's
// default, so Enter in a field does not press it.
inline QPushButton *makeDialogButton(const QString &objectName, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}
