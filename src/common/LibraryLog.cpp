#include "common/LibraryLog.h"

#include "common/FfmpegHandles.h"
#include "common/NetworkCamera.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

QMutex secretsMutex;
QStringList secrets; // the passwords themselves, longest first

void maskedLogLine(void *context, int level, const char *format, va_list arguments)
{
    if (level > av_log_get_level())
        return;
    // Per thread: a line may come in parts, and only its first part gets the "[tcp @ ...]" prefix.
    thread_local int printPrefix = 1;
    char line[4096];
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    QString text = QString::fromUtf8(line);
    {
        QMutexLocker lock(&secretsMutex);
        for (const QString &secret : secrets)
            text.replace(secret, QStringLiteral("***"));
    }
    std::fputs(text.toUtf8().constData(), stderr);
}

} // namespace

void maskPasswordsInLibraryLog(const QStringList &addresses)
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(maskedLogLine); });
    QMutexLocker lock(&secretsMutex);
    for (const QString &address : addresses) {
        const QString password = passwordOf(address);
        if (!password.isEmpty() && !secrets.contains(password))
            secrets << password;
    }
    // A longer password that contains a shorter one is masked whole.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
}
