/*
 * Keeps the dialog's list of network cameras in the settings, each entry being a name and an
 * address. The add, rename and remove methods check their input and, on refusal, show a warning
 * box and return false. Otherwise they build a changed copy of the list and pass it to
 * saveSetting, which either writes the file or restores the old list. Rows are positions in the
 * settings list, and any row outside it reads as an empty camera.
 */
#include "settings/dialog/NetworkCameraList.h"

#include "settings/dialog/SavedSetting.h"
#include "common/Prompter.h"
#include "settings/TGlobal.h"

#include <QCoreApplication>

NetworkCameraList::NetworkCameraList(TGlobal &settings, Prompter &prompter) : settings_(settings), prompter_(prompter)
{
}

QStringList NetworkCameraList::rows() const
{
    QStringList rows;
    for (const NetworkCamera &camera : settings_.networkCameras)
        rows << camera.name + QStringLiteral("  ") + withPasswordMasked(camera.url);
    return rows;
}

int NetworkCameraList::count() const
{
    return int(settings_.networkCameras.size());
}

NetworkCamera NetworkCameraList::camera(int row) const
{
    return isRow(row) ? settings_.networkCameras[row] : NetworkCamera{};
}

bool NetworkCameraList::isRow(int row) const
{
    return row >= 0 && row < count();
}

QString NetworkCameraList::refusalOf(const QString &name, const QString &url)
{
    // The checks run in order and the first failure is returned. For example, a blank name
    // together with a refused address reports only the missing name.
    if (name.trimmed().isEmpty())
        return QStringLiteral("请填写网络摄像头的名称");
    if (url.trimmed().isEmpty())
        return QStringLiteral("请填写网络摄像头的地址");
    if (cameraSourceKindOf(url) == CameraSourceKind::Refused)
        return refusedAddressText(url);
    return {};
}

bool NetworkCameraList::add(const QString &name, const QString &url)
{
    QString refusal = refusalOf(name, url);
    // The count limit is checked only after the input passes, so a full list with a blank name
    // still reports the missing name.
    if (refusal.isEmpty() && count() >= mostNetworkCameras)
        refusal = QStringLiteral("最多可以设置 %1 个网络摄像头").arg(mostNetworkCameras);
    if (!refusal.isEmpty()) {
        prompter_.message(refusal, QCoreApplication::applicationName(), Prompter::Icon::Warning);
        return false;
    }
    QList<NetworkCamera> changed = settings_.networkCameras;
    // The name and address are kept without surrounding spaces.
    changed.append({name.trimmed(), url.trimmed()});
    return save(changed);
}

bool NetworkCameraList::rename(int row, const QString &name)
{
    if (!isRow(row))
        return false;
    // Renaming checks only the name, because the address stays as it was.
    if (name.trimmed().isEmpty()) {
        prompter_.message(QStringLiteral("请填写网络摄像头的名称"), QCoreApplication::applicationName(),
                          Prompter::Icon::Warning);
        return false;
    }
    QList<NetworkCamera> changed = settings_.networkCameras;
    changed[row].name = name.trimmed();
    return save(changed);
}

bool NetworkCameraList::remove(int row)
{
    if (!isRow(row))
        return false;
    QList<NetworkCamera> changed = settings_.networkCameras;
    changed.removeAt(row);
    return save(changed);
}

bool NetworkCameraList::save(const QList<NetworkCamera> &changed)
{
    return saveSetting(settings_, prompter_, &TGlobal::networkCameras, changed);
}
