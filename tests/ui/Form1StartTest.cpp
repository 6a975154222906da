// Start from the window with a Windows encoder whose winepath takes its time, as it does while it creates a Wine
// prefix: the window goes on answering, and a second click on Start starts nothing more.
#include "Form1Fixture.h"

#include <platform/PosixWineTools.h>

#include <EncoderRecords.h>
#include <TempDir.h>
#include <WindowsPrograms.h>

#include <ui/Picture.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QtTestMain.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace vantrel::test {

namespace {

// Refuses the Windows encoder as the system does, and records every start; called from the window's start thread.
struct RefusingStarter : ProcessStarter {
    // Compared with the whole first argument, so only a direct start of this exact path is
    // refused. The same path as an argument to wine goes through.
    std::string refused;
    std::mutex mutex;
    std::vector<std::vector<std::string>> calls;
    LaunchResult start(const Launch& launch) override {
        // Starts arrive on another thread than the test's, so the list is guarded. The call is
        // recorded before the answer is chosen, which is why refused starts appear in it too.
        const std::lock_guard lock(mutex);
        calls.push_back(launch.argv);
        return launch.argv.at(0) == refused ? LaunchResult{false, "Exec format error"} : LaunchResult{true, {}};
    }
};

} // namespace

// Builds its services by hand instead of using the shared fixture, because the form needs a
// process starter that falls back to Wine.
class Form1StartTest : public QObject {
    Q_OBJECT

private slots:
    void windowAnswersWhileWinepathWaits() {
        TempDir dir;
        const std::string encoder = dir.path("L3ENC.EXE");
        WriteFile(encoder, WindowsProgramBytes(MachineAmd64));
        const std::string bin = dir.path("bin");
        std::filesystem::create_directory(bin);
        WriteFile(bin + "/wine", "#!/bin/sh\n", 0755);
        WriteFile(bin + "/winepath",
                  "#!/bin/sh\nwhile [ ! -e '" + dir.path("release") +
                      "' ]; do sleep 0.02; done\nshift\nfor name; do echo \"Z:$name\"; done\n",
                  0755);
        const std::string savedPath = std::getenv("PATH");
        ::setenv("PATH", bin.c_str(), 1);

        FakeServices fakes;
        fakes.settings.stored["L3EncPath"] = Stored(encoder);
        fakes.files.files = {encoder};
        // The fallback starter passes both attempts to this one recorder: first the encoder
        // itself, then wine after the refusal. The form is declared after all its services and is
        // therefore destroyed before them.
        RefusingStarter direct;
        direct.refused = encoder;
        PosixWineTools tools;
        WineFallbackStarter starter(direct, tools);
        FakeSound sound;
        FakeProgramEnd programEnd;
        Form1 form(Form1Services{fakes.files, fakes.chooser, fakes.settings, fakes.settings, starter, fakes.reporter,
                                 sound, programEnd});
        form.Load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.text1()->setText(QStringLiteral("/w/SONG.WAV"));
        form.text2()->setText(QStringLiteral("/w/SONG.mp3"));

        QTest::mouseClick(form.picture("Image15"), Qt::LeftButton);

        QVERIFY(form.startPending());
        // A zero timer fires only when the event loop runs, so it proves that the window's thread
        // is free while winepath still waits.
        bool answered = false;
        QTimer::singleShot(0, &form, [&answered] { answered = true; });
        QTRY_VERIFY(answered);
        // Changing the encoder now must not affect the start under way: the calls expected below
        // are still those of the encoder chosen at the first click.
        QTest::mouseClick(form.option2(), Qt::LeftButton);
        QVERIFY(form.option2()->isChecked());
        QTest::mouseClick(form.picture("Image15"), Qt::LeftButton);
        QVERIFY(form.startPending());

        // Only now can winepath finish. Both clicks came before this, so a second start would show
        // up as further calls in the list.
        WriteFile(dir.path("release"), "");
        QTRY_VERIFY_WITH_TIMEOUT(!form.startPending(), 20000);
        ::setenv("PATH", savedPath.c_str(), 1);

        // The first call is the refused direct start, the second the same job through wine. Only
        // the two song paths are translated; the encoder's path and the options stay as they were.
        const std::vector<std::vector<std::string>> expected{
            {encoder, "/w/SONG.WAV", "/w/SONG.mp3", "-br", "128000", "-sr", "44100"},
            {bin + "/wine", encoder, "Z:/w/SONG.WAV", "Z:/w/SONG.mp3", "-br", "128000", "-sr", "44100"}};
        QCOMPARE(direct.calls, expected);
        QVERIFY(fakes.reporter.lines.empty());
    }
};

} // namespace vantrel::test

VANTREL_QTEST_MAIN(vantrel::test::Form1StartTest)
#include "Form1StartTest.moc"
