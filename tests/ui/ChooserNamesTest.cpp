/*
 * Checks ListedUnder, which decides whether a file chooser entry's pattern lists a file name. Each
 * row of the data function gives a pattern, a name, an executable flag and the expected answer,
 * and Qt Test runs the test function once for each row. The rows touch no real files: names are
 * raw bytes and the flag is passed in by hand.
 */
#include <ui/FileNameFilter.h>

#include <QTest>
#include <QtTestMain.h>

using vantrel::ListedUnder;

class ChooserNamesTest : public QObject {
    Q_OBJECT
private slots:
    void listsFilesUnderAnEntry_data();
    void listsFilesUnderAnEntry();
};

void ChooserNamesTest::listsFilesUnderAnEntry_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("listed");

    QTest::newRow("same case") << QByteArray("*.wav") << QByteArray("song.wav") << false << true;
    QTest::newRow("name in capitals") << QByteArray("*.wav") << QByteArray("SONG.WAV") << false << true;
    QTest::newRow("pattern in capitals") << QByteArray("*.WAV") << QByteArray("song.wav") << false << true;
    QTest::newRow("other ending") << QByteArray("*.wav") << QByteArray("song.mp3") << false << false;
    // The pattern has to cover the whole name, so neither ".bak" here nor the extra "e" of the
    // next row may be left over.
    QTest::newRow("ending only inside") << QByteArray("*.wav") << QByteArray("song.wav.bak") << false << false;
    QTest::newRow("longer ending") << QByteArray("*.wav") << QByteArray("song.wave") << false << false;
    QTest::newRow("name is the ending") << QByteArray("*.wav") << QByteArray(".wav") << false << true;
    QTest::newRow("all files: with a dot") << QByteArray("*.*") << QByteArray("song.wav") << false << true;
    // A closing ".*" also accepts a name with no dot at all, so "*.*" lists every file and
    // "song.*" lists "song" below.
    QTest::newRow("all files: without a dot") << QByteArray("*.*") << QByteArray("noext") << false << true;
    QTest::newRow("all files: two dots") << QByteArray("*.*") << QByteArray("a.b.c") << false << true;
    QTest::newRow("a name with any ending: none") << QByteArray("song.*") << QByteArray("song") << false << true;
    QTest::newRow("a name with any ending: other") << QByteArray("song.*") << QByteArray("tune") << false << false;
    QTest::newRow("star matches nothing") << QByteArray("a*b") << QByteArray("ab") << false << true;
    // The star has to be able to back up: if it takes nothing, the b fails against the second a,
    // so it must swallow one a and try again.
    QTest::newRow("star after a false start") << QByteArray("*ab") << QByteArray("aab") << false << true;
    QTest::newRow("question mark: one letter") << QByteArray("s?ng.wav") << QByteArray("song.wav") << false << true;
    QTest::newRow("question mark: not none") << QByteArray("s?ng.wav") << QByteArray("sng.wav") << false << false;
    // The letter ö is the two bytes c3 b6, and one question mark takes both.
    QTest::newRow("question mark: one character of two bytes")
        << QByteArray("s?ng.wav") << QByteArray("s\xc3\xb6ng.wav") << false << true;
    // Only ASCII letters are folded: c3 b6 (ö) and c3 96 (Ö) stay different names.
    QTest::newRow("letters beyond ASCII keep their case")
        << QByteArray("\xc3\xb6.wav") << QByteArray("\xc3\x96.wav") << false << false;

    QTest::newRow("exe: lower case") << QByteArray("*.exe") << QByteArray("l3enc.exe") << false << true;
    QTest::newRow("exe: capitals") << QByteArray("*.exe") << QByteArray("L3ENC.EXE") << false << true;
    QTest::newRow("exe: mixed case") << QByteArray("*.exe") << QByteArray("ToMpg.Exe") << false << true;
    // Under *.exe, in either case, the executable flag is enough whatever the name. The rows above
    // have the flag off, so the ending alone is enough too; *.wav ignores the flag.
    QTest::newRow("exe: executable without ending") << QByteArray("*.exe") << QByteArray("l3enc") << true << true;
    QTest::newRow("exe: executable script") << QByteArray("*.exe") << QByteArray("enc.sh") << true << true;
    QTest::newRow("exe in capitals: executable") << QByteArray("*.EXE") << QByteArray("l3enc") << true << true;
    QTest::newRow("exe: plain file without ending") << QByteArray("*.exe") << QByteArray("readme") << false << false;
    QTest::newRow("wav: executable") << QByteArray("*.wav") << QByteArray("l3enc") << true << false;
    QTest::newRow("wav: executable wave file") << QByteArray("*.wav") << QByteArray("song.wav") << true << true;
}

void ChooserNamesTest::listsFilesUnderAnEntry() {
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, name);
    QFETCH(bool, executable);
    QFETCH(bool, listed);

    QCOMPARE(ListedUnder(pattern.toStdString(), name.toStdString(), executable), listed);
}

VANTREL_QTEST_APPLESS_MAIN(ChooserNamesTest)
#include "ChooserNamesTest.moc"
