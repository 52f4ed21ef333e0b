// A stretch chosen on the timeline becomes the pieces of the recordings it
// covers, in order, with the gaps left out and each piece's offsets counted
// from its own file's start.
#include "review/ClipChoice.h"

#include <QtTest>

namespace {

QDateTime at(const QString &time)
{
    return QDateTime(QDate(2026, 12, 12), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

} // namespace

class ClipChoiceTest : public QObject
{
    Q_OBJECT
private slots:
    void stretchBecomesPiecesOfItsRecordings_data();
    void stretchBecomesPiecesOfItsRecordings();
    void fileNameSaysCameraAndTimes();
};

void ClipChoiceTest::stretchBecomesPiecesOfItsRecordings_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("pieces"); // "file from-to" in seconds
    // Camera 3: a 10:00 file of 100 minutes, the next at 11:40 for 20 minutes, then nothing until 13:00.
    QTest::newRow("inside one file") << "10:10:00" << "10:20:00" << QStringList{"a 600-1200"};
    QTest::newRow("across the rotation") << "11:35:00" << "11:45:00" << QStringList{"a 5700-6000", "b 0-300"};
    QTest::newRow("over a gap") << "11:55:00" << "13:05:00" << QStringList{"b 900-1200", "c 0-300"};
    QTest::newRow("only the gap") << "12:10:00" << "12:50:00" << QStringList{};
}

void ClipChoiceTest::stretchBecomesPiecesOfItsRecordings()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, pieces);
    const QList<RecordedFile> files = {{1, 3, at("10:00:00"), "a"}, {2, 3, at("11:40:00"), "b"},
                                       {3, 3, at("13:00:00"), "c"}, {4, 2, at("11:40:00"), "other camera"}};
    const QHash<QString, qint64> minutes = {{"a", 100}, {"b", 20}, {"c", 30}, {"other camera", 60}};
    const DayTimeline timeline(QDate(2026, 12, 12), files, {},
                               [&](const QString &path) { return std::optional<qint64>(minutes[path] * 60'000); });
    QStringList found;
    for (const ClipPiece &piece : ClipChoice{3, at(from), at(to)}.pieces(timeline))
        found << QString("%1 %2-%3").arg(piece.path).arg(piece.fromMs / 1000).arg(piece.toMs / 1000);
    QCOMPARE(found, pieces);
}

void ClipChoiceTest::fileNameSaysCameraAndTimes()
{
    QCOMPARE((ClipChoice{2, at("14:00:00"), at("14:15:30")}.fileName()), QString("摄像头2_20261212_140000-141530.mp4"));
}

QTEST_MAIN(ClipChoiceTest)
#include "tst_ClipChoice.moc"
