#pragma once

#include "common/NetworkCamera.h"

#include <QString>
#include <QStringList>

class Prompter;
class TGlobal;

// The settings dialog's network camera group without its widgets: the list
// as it is shown (addresses with the password masked), and adding, renaming
// and removing, each saved at once like every other setting of the dialog.
// A refused change says why in a box and changes nothing.
class NetworkCameraList
{
public:
    NetworkCameraList(TGlobal &settings, Prompter &prompter);

    // "name  address" per camera, the address with its password masked.
    QStringList rows() const;
    int count() const;
    NetworkCamera camera(int row) const;

    bool add(const QString &name, const QString &url);
    bool rename(int row, const QString &name);
    bool remove(int row);

    // Why a camera cannot be added as given; empty when it can.
    static QString refusalOf(const QString &name, const QString &url);

private:
    // Saves the settings with the list changed; on failure shows why and keeps the old list.
    bool save(const QList<NetworkCamera> &changed);
    bool isRow(int row) const;

    TGlobal &settings_;
    Prompter &prompter_;
};
