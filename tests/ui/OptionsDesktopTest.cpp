// The Options lists as a user meets them on a desktop (openbox on Xvfb): what the screen shows of a list is the
// entry that the encoder receives. Clicks come from the X server (xdotool), and the lists are read back as pixels.

#include "Form1Fixture.h"

#include <ui/OptionsPanel.h>
#include <ui/Picture.h>

#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>
#include <QtTestMain.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A real click at a point of the screen, queued by the X server as a user's would be.
bool ClickAt(const QPoint& global) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                              QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

bool ClickOn(const QWidget& widget, const QPoint& local) {
    return ClickAt(widget.mapToGlobal(local));
}

bool Near(QRgb a, QRgb b) {
    constexpr int Tolerance = 24;
    return std::abs(qRed(a) - qRed(b)) <= Tolerance && std::abs(qGreen(a) - qGreen(b)) <= Tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= Tolerance;
}

// The share of a row's pixels on screen in the list's highlight colour, or near it: the style shades the selected row
// of the list that has the focus a little.
double HighlightedShare(const QListWidget& list, int row) {
    const QRect rect = list.visualItemRect(list.item(row)).intersected(list.viewport()->rect());
    if (rect.isEmpty())
        return 0.0;
    const QPoint corner = list.viewport()->mapToGlobal(rect.topLeft());
    const QImage shown = list.screen()
                             ->grabWindow(0, corner.x(), corner.y(), rect.width(), rect.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QRgb highlight = list.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int matching = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            matching += Near(shown.pixel(x, y), highlight);
    return double(matching) / (shown.width() * shown.height());
}

// The rows that show whole in the list; no row shows in part.
QList<int> ShownRows(const QListWidget& list) {
    QList<int> rows;
    const QRect view = list.viewport()->rect();
    for (int row = 0; row < list.count(); ++row) {
        const QRect entry = list.visualItemRect(list.item(row));
        if (view.contains(entry))
            rows << row;
        else if (view.intersects(entry))
            rows << -1;
    }
    return rows;
}

} // namespace

class OptionsDesktopTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Form1Fixture> fixture_;

    Form1& form() { return fixture_->form; }
    OptionsPanel& panel() { return form().options(); }

    void openPanel() {
        QVERIFY(ClickOn(*form().picture("Image9"), form().picture("Image9")->rect().center()));
        QTRY_VERIFY(panel().isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&panel()));
    }

private slots:
    void init() {
        fixture_ = std::make_unique<Form1Fixture>();
        fixture_->installEncoders();
        QVERIFY(fixture_->open());
        form().text1()->setText(QStringLiteral("/wav/song.wav"));
        form().text2()->setText(QStringLiteral("/wav/song.mp3"));
    }
    void cleanup() { fixture_.reset(); }

    void aClickOnTheUpperRowIsWhatTheEncoderGets() {
        openPanel();
        QListWidget& samplerates = *panel().samplerateList();

        QCOMPARE(ShownRows(samplerates), (QList<int>{3, 4}));
        QTRY_VERIFY(HighlightedShare(samplerates, 4) > 0.5);
        QCOMPARE(HighlightedShare(samplerates, 3), 0.0);

        QVERIFY(ClickOn(*samplerates.viewport(), samplerates.visualItemRect(samplerates.item(3)).center()));
        QTRY_COMPARE(samplerates.currentRow(), 3);
        QTRY_VERIFY(HighlightedShare(samplerates, 3) > 0.5);
        QCOMPARE(HighlightedShare(samplerates, 4), 0.0);

        QVERIFY(ClickOn(*form().picture("Image15"), form().picture("Image15")->rect().center()));
        QTRY_COMPARE(fixture_->fakes.processes.started.size(), size_t(1));
        QTRY_VERIFY(!form().startPending());
        QCOMPARE(fixture_->fakes.processes.started[0],
                 (std::vector<std::string>{"/enc/l3enc", "/wav/song.wav", "/wav/song.mp3", "-br", "128000", "-sr",
                                           "32000"}));
    }

    // The scroll arrows move the view alone; the next opening shows the chosen entry again.
    void scrollingMovesTheViewNotTheChoice() {
        openPanel();
        QListWidget& bitrates = *panel().bitrateList();
        QCOMPARE(ShownRows(bitrates).size(), 2);
        QScrollBar& scroll = *bitrates.verticalScrollBar();
        for (int step = 0; step < 4; ++step)
            scroll.triggerAction(QAbstractSlider::SliderSingleStepSub);
        QVERIFY(!ShownRows(bitrates).contains(15));
        QCOMPARE(bitrates.currentRow(), 15);

        QVERIFY(ClickOn(*panel().findChild<Picture*>("Image1"), QPoint(10, 10)));
        QTRY_VERIFY(panel().isHidden());
        openPanel();

        QVERIFY(ShownRows(bitrates).contains(15));
        QTRY_VERIFY(HighlightedShare(bitrates, 15) > 0.5);
        QCOMPARE(bitrates.currentRow(), 15);
    }
};

VANTREL_QTEST_MAIN(OptionsDesktopTest)
#include "OptionsDesktopTest.moc"
