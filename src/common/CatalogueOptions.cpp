/*
 * Resolves this workstation's name and maps another workstation's recording paths onto this
 * workstation's folders.
 */
#include "common/CatalogueOptions.h"

#include <QSysInfo>

QString machineWorkstationName()
{
    // An empty host name falls back to localhost, so rows always carry a name.
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

QString CatalogueOptions::workstationName() const
{
    return workstation.isEmpty() ? machineWorkstationName() : workstation;
}

QString pathOnThisWorkstation(const CatalogueOptions &options, const QString &workstation, const QString &path)
{
    if (workstation == options.workstationName())
        return path;
    const WorkstationPathMapping *best = nullptr;
    // The longest matching theirFolder wins. With /rec and /rec/cam1 both matching
    // /rec/cam1/a.mp4, /rec/cam1 is chosen and /a.mp4 is appended to its ourFolder. With no match,
    // the path is returned unchanged.
    for (const WorkstationPathMapping &mapping : options.pathMappings) {
        if (mapping.workstation != workstation || !path.startsWith(mapping.theirFolder))
            continue;
        if (!best || mapping.theirFolder.size() > best->theirFolder.size())
            best = &mapping;
    }
    return best ? best->ourFolder + path.mid(best->theirFolder.size()) : path;
}
