/*
 * Checks which Qt platform the program asks for and that a second application object is refused.
 * main reads QT_QPA_PLATFORM, makes the application and hands the earlier value to the test
 * object, which compares against it and writes it back after each test function. The variable and
 * the application are shared by the whole process, so the tests count on main having made the
 * application first.
 */
#include <platform/Bootstrap.h>
#include <ui/GuiApplication.h>

#include <QTest>

#include <PrivateHome.h>

using vantrel::MakeApplication;
using vantrel::bootstrap::ChooseQtPlatforms;

class ChooserApplicationTest : public QObject {
    Q_OBJECT
public:
    explicit ChooserApplicationTest(QByteArray platformAtStart)
        : platformAtStart_(std::move(platformAtStart)) {}

private slots:
    void keepsThePlatformTheUserChose();
    void namesTheApplication();
    void reusesTheApplicationThatExists();
    void prefersXcbWhenNoPlatformIsChosen_data();
    void prefersXcbWhenNoPlatformIsChosen();
    void cleanup();

private:
    QByteArray platformAtStart_;
};

// ctest runs this under the offscreen platform, chosen the way a user chooses one.
void ChooserApplicationTest::keepsThePlatformTheUserChose() {
    QCOMPARE(platformAtStart_, QByteArray("offscreen"));
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void ChooserApplicationTest::namesTheApplication() {
    QCOMPARE(QApplication::applicationName(), QStringLiteral("Vantrel"));
}

void ChooserApplicationTest::reusesTheApplicationThatExists() {
    int argc = 1;
    char name[] = "again";
    char* argv[] = {name, nullptr};
    // The application from main is still alive here, so this call has to give null; Qt allows one
    // application object per process.
    QVERIFY(!MakeApplication(argc, argv));
}

void ChooserApplicationTest::prefersXcbWhenNoPlatformIsChosen_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("used");

    QTest::newRow("unset") << false << QByteArray() << QByteArray("xcb;wayland");
    // A variable that is set but empty counts as no choice and gives the same list as an unset
    // one.
    QTest::newRow("empty") << true << QByteArray() << QByteArray("xcb;wayland");
    QTest::newRow("wayland chosen") << true << QByteArray("wayland") << QByteArray("wayland");
    QTest::newRow("offscreen chosen") << true << QByteArray("offscreen") << QByteArray("offscreen");
    QTest::newRow("xcb chosen") << true << QByteArray("xcb") << QByteArray("xcb");
}

void ChooserApplicationTest::prefersXcbWhenNoPlatformIsChosen() {
    QFETCH(bool, set);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, used);
    if (set)
        qputenv("QT_QPA_PLATFORM", chosen);
    else
        qunsetenv("QT_QPA_PLATFORM");

    ChooseQtPlatforms();

    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), used);
}

void ChooserApplicationTest::cleanup() {
    // Runs after each data row too, so the value one row leaves does not reach the next.
    qputenv("QT_QPA_PLATFORM", platformAtStart_);
}

// The application object is the one under test, so it is made here rather than by VANTREL_QTEST_MAIN.
int main(int argc, char** argv) {
    const vantrel::test::PrivateHome home;
    // Read before MakeApplication, so that the test sees the caller's value even if that call
    // changes the variable.
    const QByteArray platformAtStart = qgetenv("QT_QPA_PLATFORM");
    const std::unique_ptr<QApplication> application = MakeApplication(argc, argv);
    if (!application)
        return 1;
    ChooserApplicationTest test(platformAtStart);
    return QTest::qExec(&test, argc, argv);
}

#include "ChooserApplicationTest.moc"
