// "程序内回放" on a recording whose frames carry their number: it opens at
// the moment asked for, the controls step one frame at a time while paused,
// and "抓拍" saves the frame shown, named after when it was recorded.
#include "IndexedRecording.h"
#include "monitor/ui/ImageView.h"
#include "review/ui/PlayerControls.h"
#include "review/ui/PlayerWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class PlayerWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void opensAtTheMomentStepsAndSnapshots();
};

void PlayerWindowTest::opensAtTheMomentStepsAndSnapshots()
{
    QTemporaryDir folder;
    const QString recording = folder.filePath("20261212100000_2.mpg");
    QString error;
    QVERIFY2(writeIndexedRecording(recording, 0, 150, &error), qPrintable(error)); // 5 s
    PlayerWindow window(recording, 2000, folder.filePath("zpjpg"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY(!window.view()->picture().isNull());
    window.controls()->playButton->click(); // pause
    QTRY_COMPARE(window.player().state(), PlayerState::Paused);
    QTest::qWait(200);
    const int shown = pictureIndex(window.view()->picture());
    QVERIFY2(shown >= 60 && shown < 150, qPrintable(QString::number(shown))); // from 2 s on

    window.controls()->forwardButton->click();
    QTRY_COMPARE(pictureIndex(window.view()->picture()), shown + 1);
    window.controls()->backButton->click();
    window.controls()->backButton->click();
    QTRY_COMPARE(pictureIndex(window.view()->picture()), shown - 1);
    const QString timeText = window.controls()->timeText->text();
    QVERIFY2(timeText.startsWith("2026-12-12 10:00:0"), qPrintable(timeText));

    const QString saved = window.takeSnapshot();
    QCOMPARE(QFileInfo(saved).fileName(), QDateTime::fromString(timeText, "yyyy-MM-dd HH:mm:ss.zzz")
                                              .toString("yyyyMMddHHmmss") + ".bmp");
    QCOMPARE(pictureIndex(QImage(saved)), shown - 1);
    QVERIFY(window.failureText()->isHidden());
}

QTEST_MAIN(PlayerWindowTest)
#include "tst_PlayerWindow.moc"
