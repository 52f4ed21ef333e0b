#include <QtTest>
class PlayerTest : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(PlayerTest)
#include "tst_Player.moc"
