#pragma once

#include <QDateTime>
#include <QString>

// Dates and times are written and read in one fixed form throughout the program:
// "yyyy-MM-dd" for dates and "H:mm:ss" for times.
namespace DateText {

inline const QString dateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString timeFormat = QStringLiteral("H:mm:ss");

inline QString fromDate(const QDate &date) { return date.toString(dateFormat); }

// A date and time as text: the date alone at midnight, otherwise date, one blank, time.
inline QString fromDateTime(const QDateTime &moment)
{
    const QString date = fromDate(moment.date());
    if (moment.time() == QTime(0, 0, 0))
        return date;
    return date + ' ' + moment.time().toString(timeFormat);
}

// Reads a date as "yyyy-MM-dd" reads one typed by hand: month and day with one
// or two digits ("2026-5-1"), optionally followed by one blank and a time of
// hours and minutes, seconds optional, each with one or two digits ("8:00");
// an invalid QDateTime when the text is none of these.
inline QDateTime toDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    const int blank = trimmed.indexOf(' ');
    const QDate date = QDate::fromString(blank < 0 ? trimmed : trimmed.left(blank), QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        return {};
    if (blank < 0)
        return QDateTime(date, QTime(0, 0, 0));
    const QString timeText = trimmed.mid(blank + 1).trimmed();
    QTime time = QTime::fromString(timeText, QStringLiteral("H:m:s"));
    if (!time.isValid())
        time = QTime::fromString(timeText, QStringLiteral("H:m"));
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace DateText
