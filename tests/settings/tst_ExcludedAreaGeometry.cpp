#include "settings/dialog/ExcludedAreaGeometry.h"

#include <QTest>

#include <optional>

using OptionalArea = std::optional<QRectF>;
Q_DECLARE_METATYPE(OptionalArea)

class TestExcludedAreaGeometry : public QObject
{
    Q_OBJECT

private slots:
    void dragGivesFractionsOfThePicture_data();
    void dragGivesFractionsOfThePicture();
    void clickFindsTheTopmostArea_data();
    void clickFindsTheTopmostArea();
    void pointsOutsideThePictureAreClipped();
};

void TestExcludedAreaGeometry::dragGivesFractionsOfThePicture_data()
{
    QTest::addColumn<QSizeF>("drawingArea");
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<OptionalArea>("expected");

    // 640x480 in 400x400 fits as 400x300, 50 pixels down.
    const QSizeF square(400, 400);
    const QSizeF vga(640, 480);
    QTest::newRow("down and right") << square << vga << QPointF(40, 80) << QPointF(240, 230)
                                    << OptionalArea(QRectF(0.1, 0.1, 0.5, 0.5));
    QTest::newRow("up and left") << square << vga << QPointF(240, 230) << QPointF(40, 80)
                                 << OptionalArea(QRectF(0.1, 0.1, 0.5, 0.5));
    QTest::newRow("across the diagonal") << square << vga << QPointF(240, 80) << QPointF(40, 230)
                                         << OptionalArea(QRectF(0.1, 0.1, 0.5, 0.5));
    QTest::newRow("beyond the picture is clipped") << square << vga << QPointF(200, 20) << QPointF(500, 500)
                                                   << OptionalArea(QRectF(0.5, 0, 0.5, 1));
    QTest::newRow("in the bar above the picture") << square << vga << QPointF(10, 5) << QPointF(300, 45)
                                                  << OptionalArea();
    QTest::newRow("4 pixels wide is a click") << square << vga << QPointF(100, 100) << QPointF(104, 200)
                                              << OptionalArea();
    QTest::newRow("4 pixels high is a click") << square << vga << QPointF(100, 100) << QPointF(300, 104)
                                              << OptionalArea();
    QTest::newRow("no still: four by three") << QSizeF(400, 600) << QSizeF() << QPointF(0, 150)
                                             << QPointF(200, 300) << OptionalArea(QRectF(0, 0, 0.5, 0.5));
    QTest::newRow("wide still between side bars")
        << square << QSizeF(1600, 400) << QPointF(100, 100) << QPointF(300, 300)
        << OptionalArea(QRectF(0.25, 0, 0.5, 1));
    QTest::newRow("tall still between side bars")
        << QSizeF(800, 400) << QSizeF(300, 400) << QPointF(0, 0) << QPointF(400, 200)
        << OptionalArea(QRectF(0, 0, 0.5, 0.5));
    QTest::newRow("drawing area not laid out yet") << QSizeF(0, 0) << vga << QPointF(0, 0) << QPointF(50, 50)
                                                   << OptionalArea();
}

void TestExcludedAreaGeometry::dragGivesFractionsOfThePicture()
{
    QFETCH(QSizeF, drawingArea);
    QFETCH(QSizeF, picture);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(OptionalArea, expected);

    const OptionalArea area = ExcludedAreaGeometry(drawingArea, picture).areaFromDrag(from, to);
    QCOMPARE(area.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*area, *expected);
}

void TestExcludedAreaGeometry::clickFindsTheTopmostArea_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("expected");

    // In 400x350, 640x480 fits as 400x300, 25 pixels down.
    QTest::newRow("first only") << QPointF(50, 50) << 0;
    QTest::newRow("both: the later wins") << QPointF(150, 120) << 1;
    QTest::newRow("second only") << QPointF(290, 240) << 1;
    QTest::newRow("third, drawn over nothing") << QPointF(380, 310) << 2;
    QTest::newRow("none") << QPointF(380, 40) << -1;
    QTest::newRow("bar below the picture") << QPointF(10, 340) << -1;
}

void TestExcludedAreaGeometry::clickFindsTheTopmostArea()
{
    QFETCH(QPointF, point);
    const QList<QRectF> areas = {QRectF(0, 0, 0.5, 0.5), QRectF(0.25, 0.25, 0.5, 0.5), QRectF(0.9, 0.9, 0.1, 0.1)};
    QTEST(ExcludedAreaGeometry(QSizeF(400, 350), QSizeF(640, 480)).areaAt(areas, point), "expected");
}

void TestExcludedAreaGeometry::pointsOutsideThePictureAreClipped()
{
    const ExcludedAreaGeometry geometry(QSizeF(400, 400), QSizeF(640, 480));
    QCOMPARE(geometry.pictureRect(), QRectF(0, 50, 400, 300));
    QCOMPARE(geometry.fractionAt(QPointF(-20, 10)), QPointF(0, 0));
    QCOMPARE(geometry.fractionAt(QPointF(500, 380)), QPointF(1, 1));
    QCOMPARE(geometry.fractionAt(QPointF(100, 200)), QPointF(0.25, 0.5));
    QCOMPARE(geometry.pixelRectOf(QRectF(0.25, 0.5, 0.5, 0.5)), QRectF(100, 200, 200, 150));
}

QTEST_GUILESS_MAIN(TestExcludedAreaGeometry)
#include "tst_ExcludedAreaGeometry.moc"
