#include <ui/Picture.h>
#include <ui/pictures/EmbeddedPictures.h>

#include <QDir>
#include <QPixmap>
#include <QtTest>
#include <QtTestMain.h>

using namespace vantrel;

// Each picture the program embeds against the PNG it is made from: its size, its ratio and every premultiplied
// pixel, which is where a converter's fault (byte order, row length, alpha, a missing @2x) shows. The icon has fully
// transparent corners and the skin half-transparent edges, so alpha is checked as well as colour. Every PNG but
// icon-48.png, which only the desktop's icon theme gets, must be embedded.
class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void picture_data() {
        QTest::addColumn<QString>("png");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("ratio");
        const QDir pictures(QStringLiteral(VANTREL_PICTURES_DIR));
        const QStringList pngs = pictures.entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY(pngs.contains(QStringLiteral("logo@2x.png")));
        for (const QString& png : pngs) {
            if (png == QStringLiteral("icon-48.png")) {
                continue;
            }
            QString name = QFileInfo(png).completeBaseName();
            const bool hiDpi = name.endsWith(QStringLiteral("@2x"));
            if (hiDpi) {
                name.chop(3);
            }
            QTest::newRow(qPrintable(png)) << pictures.filePath(png) << name << (hiDpi ? 2.0 : 1.0);
        }
    }

    void picture() {
        QFETCH(QString, png);
        QFETCH(QString, name);
        QFETCH(qreal, ratio);
        QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!expected.isNull());
        expected.setDevicePixelRatio(ratio);

        const QPixmap picture =
            name == QStringLiteral("icon") ? EmbeddedPixmap(IconPictures(), name, ratio) : LoadPicture(name, ratio);
        QCOMPARE(picture.devicePixelRatio(), ratio);
        QCOMPARE(picture.size(), expected.size());
        QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    }

    void unknownName() { QVERIFY(LoadPicture(QStringLiteral("no-such-picture"), 2.0).isNull()); }
};

VANTREL_QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
