#pragma once

#include <QRegularExpression>
#include <QString>

// The video bit rate in kbit/s (strqxd) as it goes into the recording options.
// Only a plain positive number is obeyed: anything else pasted into the options
// could add options of its own ("1000 -t 3" would end every recording after
// three seconds), so it records at the default instead.
namespace RecordingQuality {

inline const QString defaultKbps = QStringLiteral("1000");

inline bool isUnderstood(const QString &setting)
{
    static const QRegularExpression plainNumber(QStringLiteral("\\A[1-9][0-9]{0,5}\\z"));
    return plainNumber.match(setting).hasMatch();
}

inline QString kbpsFor(const QString &setting)
{
    return isUnderstood(setting) ? setting : defaultKbps;
}

// The status line's note on a setting that is not obeyed; empty when it is.
inline QString statusNote(const QString &setting)
{
    if (isUnderstood(setting))
        return {};
    return QStringLiteral("画质设置“%1”无法识别，按 %2 kbit/s 录像").arg(setting, defaultKbps);
}

} // namespace RecordingQuality
