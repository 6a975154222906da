/*
 * Drives the file dialog of QtFileChooser and the box of MessageBoxReporter the way a user would.
 * chooseFile returns only when its dialog has ended, so a test first makes an Answerer whose
 * callback reads or operates the open dialog, then calls chooseFile and compares what the callback
 * stored in local variables. init gives each test a new home folder with known files, and cleanup
 * puts the old HOME back. Filtering and sorting are also tested without a dialog, on a
 * FileEntryProxy over a QFileSystemModel, which fills in the background and therefore has to be
 * waited for.
 */
#include "Answerer.h"

#include <ui/MessageBoxReporter.h>
#include <ui/QtFileChooser.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QtTestMain.h>

#include <functional>

using vantrel::FileEntryProxy;
using vantrel::FileFilter;
using vantrel::QtFileChooser;
using vantrel::test::Answerer;
using vantrel::test::typeAndOpen;

namespace {

const std::vector<FileFilter> inputFilters{{"Wave Audio (*.wav)", "*.wav"}, {"All files", "*.*"}};
const std::vector<FileFilter> outputFilters{{"MPEG Audio Layer 3 (*.mp3)", "*.mp3"}, {"All files", "*.*"}};

// The lookup goes by the object name that Qt's own widget dialog gives its type box. A native
// dialog has no such child, and the result would be null.
QComboBox* entryBox(QFileDialog& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

QStringList comboEntries(QComboBox& box) {
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    return entries;
}

// The names in the order the proxy lists them, which is the order the dialog shows.
QStringList namesInOrder(const QAbstractProxyModel& proxy, const QFileSystemModel& files, const QString& folder) {
    // An index belongs to one model, so the folder's source index is mapped before the proxy is
    // asked for its rows. Only rows the source has loaded so far are counted.
    const QModelIndex parent = proxy.mapFromSource(files.index(folder));
    QStringList names;
    for (int row = 0; row < proxy.rowCount(parent); ++row)
        names << proxy.index(row, 0, parent).data().toString();
    return names;
}

// Sorting makes the result independent of the proxy's order. QStringList::sort compares by
// character code, so capitals come first: SONG.WAV, a.wav, sub. Expected lists compared with this
// have to be written in that order.
QStringList listedNames(const QAbstractProxyModel& proxy, const QFileSystemModel& files, const QString& folder) {
    QStringList names = namesInOrder(proxy, files, folder);
    names.sort();
    return names;
}

// Needs a dialog whose proxy sits directly on a QFileSystemModel, because the result of the cast
// is used at once. The names are those of the folder the dialog is in at the moment of the call.
QStringList shownInDialog(QFileDialog& dialog) {
    const auto& proxy = *dialog.proxyModel();
    return namesInOrder(proxy, *qobject_cast<const QFileSystemModel*>(proxy.sourceModel()), dialog.directory().path());
}

QStringList listedInDialog(QFileDialog& dialog) {
    QStringList names = shownInDialog(dialog);
    names.sort();
    return names;
}

// The detail view's Size, Type and Date Modified columns are as wide as their entries, and the view shows all of
// them beside the Name column.
bool showsEveryColumnWhole(QFileDialog& dialog) {
    const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    // QTreeView makes sizeHintForColumn protected, while its base class has it public, so the call
    // goes through a base reference.
    const QAbstractItemView& entries = *view;
    // Starts at 1 because column 0, Name, may be narrower than its longest entry.
    for (int column = 1; column < view->header()->count(); ++column)
        if (entries.sizeHintForColumn(column) > view->header()->sectionSize(column))
            return false;
    // The header's length is the sum of its sections; when it is no wider than the viewport, no
    // column is scrolled out of sight.
    return view->header()->length() <= view->viewport()->width();
}

} // namespace

class ChooserDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensAsAsked();
    void returnsTheChosenPath_data();
    void returnsTheChosenPath();
    void opensEmptyWhereItsLastChoiceWas();
    void locatesProgramsBesideTheProgram();
    void hidesFilesOutsideTheEntry_data();
    void hidesFilesOutsideTheEntry();
    void followsTheSelectedEntry();
    void sortsFoldersFirstThenNamesNaturally_data();
    void sortsFoldersFirstThenNamesNaturally();
    void showsFoldersFirstThenNames();
    void opensWithEveryColumnWhole();
    void reportsInAWarningBox();
    // Last: the size it leaves stays for the rest of the run.
    void keepsTheUsersSizeForTheRun();

private:
    // HOME as it was before the first test. init overwrites the variable each time, so cleanup
    // needs this copy.
    QByteArray home_;
    // Owns the folder on disk: resetting the pointer deletes it with its files. here_ is the same
    // folder's path with links resolved.
    std::unique_ptr<QTemporaryDir> folder_;
    QString here_; // the home folder during a test: a fresh one holding the files below
};

void ChooserDialogTest::initTestCase() {
    // Qt keeps the file dialog's last folder in its own settings; the test's must not touch the user's.
    QStandardPaths::setTestModeEnabled(true);
    home_ = qgetenv("HOME");
}

// Runs before each test function and each data row. The top level gets seven entries, six files
// and the folder sub, and the tests that count rows rely on that number; inner.wav lies one level
// down and is not among them.
void ChooserDialogTest::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    const QDir folder(folder_->path());
    for (const char* name : {"SONG.WAV", "a.wav", "noext", "tool.EXE", "script", "song.mp3", "sub/inner.wav"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        // Creates sub for sub/inner.wav; for the other names the folder exists already and mkpath
        // still succeeds.
        QVERIFY(folder.mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The execute bit is what lets script, which has no .exe ending, be listed under the *.exe
    // pattern.
    QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("script")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The tests compare this path with those the dialog gives back, so links in the temporary path
    // are resolved first.
    here_ = QDir(folder.path()).canonicalPath();
    qputenv("HOME", QFile::encodeName(here_));
}

void ChooserDialogTest::cleanup() {
    qputenv("HOME", home_);
    folder_.reset();
}

void ChooserDialogTest::opensAsAsked() {
    QWidget mainWindow;
    QtFileChooser chooser(&mainWindow);
    QString title;
    QStringList entries;
    // The starting values differ from the expected ones. If the callback never ran, -1 and the
    // filler text would fail the comparisons, where an empty name would pass unnoticed.
    int selectedEntry = -1;
    QString name = QStringLiteral("not looked at");
    QString folder;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    // The callback only reads and chooses nothing, which chooseFile reports as an empty string.
    Answerer answerer([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        entries = comboEntries(*entryBox(dialog));
        selectedEntry = entryBox(dialog)->currentIndex();
        name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        folder = dialog.directory().path();
        parent = dialog.parentWidget();
        modality = dialog.windowModality();
    });

    const std::string chosen = chooser.chooseFile("Select Outputfile", outputFilters, "");

    QCOMPARE(chosen, std::string());
    QCOMPARE(title, QStringLiteral("Select Outputfile"));
    QCOMPARE(entries, QStringList({QStringLiteral("MPEG Audio Layer 3 (*.mp3)"), QStringLiteral("All files")}));
    QCOMPARE(selectedEntry, 0);
    QCOMPARE(name, QString());
    QCOMPARE(folder, here_);
    QCOMPARE(parent, &mainWindow);
    // The modeless Options panel is a window of its own: it must wait too.
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(answerer.messageBoxes, QStringList());
}

void ChooserDialogTest::returnsTheChosenPath_data() {
    QTest::addColumn<QString>("typed");

    QTest::newRow("existing file, no question about overwriting") << "a.wav";
    QTest::newRow("file that does not exist yet") << "new.mp3";
    // The selected entry is *.mp3 and song.mp3 exists in the folder, yet the path has to end in
    // plain song.
    QTest::newRow("no suffix added") << "song";
    QTest::newRow("name with spaces") << "my song.mp3";
    QTest::newRow("file in a subfolder") << "sub/inner.wav";
    QTest::newRow("new file in a subfolder") << "sub/new.mp3";
}

void ChooserDialogTest::returnsTheChosenPath() {
    QFETCH(QString, typed);
    QtFileChooser chooser;
    Answerer answerer([&](QFileDialog& dialog) { typeAndOpen(dialog, typed); });

    const std::string path = chooser.chooseFile("Select Outputfile", outputFilters, "");

    // filePath joins the typed name to the home folder, so sub/new.mp3 is expected as a path
    // inside sub even though no such file exists.
    QCOMPARE(QString::fromStdString(path), QDir(here_).filePath(typed));
    QCOMPARE(answerer.messageBoxes, QStringList());
}

// First makes a choice in sub, then opens further dialogs that choose nothing and checks where
// each one starts. The steps build on each other: sub must have been remembered before it is
// removed at the end.
void ChooserDialogTest::opensEmptyWhereItsLastChoiceWas() {
    QtFileChooser chooser;
    const QString sub = QDir(here_).filePath(QStringLiteral("sub"));
    {
        // The enclosing block ends this Answerer before the next one is made for the next dialog.
        Answerer elsewhere([&](QFileDialog& dialog) {
            // Moves to the second entry, so that finding entry 0 later shows that the selected
            // entry is not carried over.
            QTest::keyClick(entryBox(dialog), Qt::Key_Down);
            dialog.setDirectory(sub);
            typeAndOpen(dialog, QStringLiteral("inner.wav"));
        });
        QCOMPARE(QString::fromStdString(chooser.chooseFile("Select Inputfile", inputFilters, "")),
                 QDir(sub).filePath(QStringLiteral("inner.wav")));
    }
    struct Opened {
        int selectedEntry = -1;
        QString name = QStringLiteral("not looked at");
        QString folder;
    };
    // Each call uses a new QtFileChooser, so a remembered folder has to outlive the chooser that
    // set it. The callback moves to the root folder before the dialog is cancelled, so a dialog
    // that wrongly kept that folder would show it next time.
    const auto open = [](const std::string& title, const std::vector<FileFilter>& filters) {
        Opened opened;
        Answerer look([&](QFileDialog& dialog) {
            opened.selectedEntry = entryBox(dialog)->currentIndex();
            opened.name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            opened.folder = dialog.directory().path();
            dialog.setDirectory(QDir::rootPath());
        });
        // A path is not expected here; if one comes back, the name is replaced so that a
        // comparison with the empty name fails.
        if (!QtFileChooser().chooseFile(title, filters, "").empty())
            opened.name = QStringLiteral("something chosen");
        return opened;
    };

    const Opened again = open("Select Inputfile", inputFilters);
    QCOMPARE(again.selectedEntry, 0);
    QCOMPARE(again.name, QString());
    QCOMPARE(again.folder, sub);
    // A cancelled dialog leaves its folder as the last choice left it.
    QCOMPARE(open("Select Inputfile", inputFilters).folder, sub);
    // Each dialog has a folder of its own.
    QCOMPARE(open("Select Outputfile", outputFilters).folder, here_);
    QCOMPARE(open("Where is L3ENC.EXE?", {{"Program files (*.exe)", "*.exe"}}).folder,
             QCoreApplication::applicationDirPath());

    // A folder that is gone sends the dialog home.
    QVERIFY(QDir(sub).removeRecursively());
    QCOMPARE(open("Select Inputfile", inputFilters).folder, here_);
}

void ChooserDialogTest::locatesProgramsBesideTheProgram() {
    QtFileChooser chooser;
    QString name = QStringLiteral("not looked at");
    QString folder;
    Answerer answerer([&](QFileDialog& dialog) {
        name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        folder = dialog.directory().path();
    });

    QCOMPARE(chooser.chooseFile("Where is L3ENC.EXE?", {{"Program files (*.exe)", "*.exe"}}, ""), std::string());
    QCOMPARE(name, QString());
    // The encoders that come with Vantrel are built and installed beside it.
    QCOMPARE(folder, QCoreApplication::applicationDirPath());
    // Shows that the comparison above was not met merely by the default, the home folder.
    QVERIFY(folder != here_);
}

void ChooserDialogTest::hidesFilesOutsideTheEntry_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("listed");

    // sub is in every row because the pattern applies to files and not to folders.
    QTest::newRow("wave files in any case") << "*.wav" << QStringList{"SONG.WAV", "a.wav", "sub"};
    QTest::newRow("all files, also without a dot")
        << "*.*" << QStringList{"SONG.WAV", "a.wav", "noext", "script", "song.mp3", "sub", "tool.EXE"};
    QTest::newRow("programs: .exe in any case and executables") << "*.exe" << QStringList{"script", "sub", "tool.EXE"};
    QTest::newRow("mp3 files") << "*.mp3" << QStringList{"song.mp3", "sub"};
}

void ChooserDialogTest::hidesFilesOutsideTheEntry() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, listed);
    QFileSystemModel files;
    files.setRootPath(here_);
    FileEntryProxy entry;
    entry.setSourceModel(&files);

    entry.setPattern(pattern.toStdString());

    // The model reads the folder in a thread of its own; the hidden files are known once all of them have come.
    QTRY_COMPARE(files.rowCount(files.index(here_)), 7);
    QTRY_COMPARE(listedNames(entry, files, here_), listed);
}

void ChooserDialogTest::followsTheSelectedEntry() {
    QtFileChooser chooser;
    const QStringList waveFiles{"SONG.WAV", "a.wav", "sub"};
    const QStringList allFiles{"SONG.WAV", "a.wav", "noext", "script", "song.mp3", "sub", "tool.EXE"};
    // The outcomes leave the callback as flags and are checked after chooseFile, because a failing
    // QVERIFY inside the lambda would return from the lambda alone and not from the test.
    bool firstEntryListed = false;
    bool secondEntryListed = false;
    QStringList listed;
    Answerer answerer([&](QFileDialog& dialog) {
        // The dialog fills its list while events run, so the callback waits for the full list.
        // Only then does it change the entry, which makes the second wait a test of the change
        // itself.
        firstEntryListed = QTest::qWaitFor([&] { return listedInDialog(dialog) == waveFiles; });
        QTest::keyClick(entryBox(dialog), Qt::Key_Down);
        secondEntryListed = QTest::qWaitFor([&] { return listedInDialog(dialog) == allFiles; });
        // Kept for the failure message, which then names what was listed instead.
        listed = listedInDialog(dialog);
    });

    chooser.chooseFile("Select Inputfile", inputFilters, "");

    QVERIFY(firstEntryListed);
    QVERIFY2(secondEntryListed, qPrintable(listed.join(u' ')));
}

void ChooserDialogTest::sortsFoldersFirstThenNamesNaturally_data() {
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("listed");
    // By plain text a10 would come before a2; here the numbers decide, 2 before 10. B comes after
    // both because case does not count.
    QTest::newRow("ascending") << Qt::AscendingOrder << QStringList{"sub", "a2", "a10", "B"};
    // Descending order turns the files round but leaves the folder on top.
    QTest::newRow("descending") << Qt::DescendingOrder << QStringList{"sub", "B", "a10", "a2"};
}

void ChooserDialogTest::sortsFoldersFirstThenNamesNaturally() {
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, listed);
    const QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    for (const char* name : {"a2", "a10", "B"}) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QFileSystemModel files;
    files.setRootPath(folder.path());
    FileEntryProxy entries;
    entries.setSourceModel(&files);

    // Sorting is asked for before the folder has been waited for, so rows that arrive later must
    // still fall into place.
    entries.sort(0, order);

    // Four are the three files and sub. Waiting for them in the source first keeps a half-read
    // folder from being judged.
    QTRY_COMPARE(files.rowCount(files.index(folder.path())), 4);
    QTRY_COMPARE(namesInOrder(entries, files, folder.path()), listed);
}

void ChooserDialogTest::showsFoldersFirstThenNames() {
    QtFileChooser chooser;
    QStringList shown;
    Answerer answerer([&](QFileDialog& dialog) {
        // Three names pass the *.wav entry: sub, a.wav and SONG.WAV. If they do not all come in
        // time, shown stays empty and the comparison fails.
        if (QTest::qWaitFor([&] { return shownInDialog(dialog).size() == 3; }))
            shown = shownInDialog(dialog);
    });

    chooser.chooseFile("Select Inputfile", inputFilters, "");

    // This is the order on the screen, not the sorted one of listedNames: a.wav stands before
    // SONG.WAV because case does not count.
    QCOMPARE(shown, QStringList({"sub", "a.wav", "SONG.WAV"}));
}

void ChooserDialogTest::opensWithEveryColumnWhole() {
    QtFileChooser chooser;
    bool whole = false;
    QSize size;
    QSize screen;
    Answerer answerer([&](QFileDialog& dialog) {
        // The row count is part of the condition because the columns of an empty list would pass
        // the width check with no entry to measure.
        whole = QTest::qWaitFor([&] { return listedInDialog(dialog).size() == 3 && showsEveryColumnWhole(dialog); });
        size = dialog.size();
        screen = dialog.screen()->availableGeometry().size();
    });

    chooser.chooseFile("Select Inputfile", inputFilters, "");

    QVERIFY(whole);
    // Making room for the columns must not make the dialog larger than the usable part of its
    // screen.
    QVERIFY(size.width() <= screen.width() && size.height() <= screen.height());
}

void ChooserDialogTest::keepsTheUsersSizeForTheRun() {
    QtFileChooser chooser;
    const QSize chosen(700, 500);
    {
        Answerer resize([&](QFileDialog& dialog) {
            // Resizes only once the rows and columns have settled, so that a size the dialog gives
            // itself for its columns comes before the user's and does not replace it.
            if (QTest::qWaitFor([&] { return listedInDialog(dialog).size() == 3 && showsEveryColumnWhole(dialog); }))
                dialog.resize(chosen);
        });
        chooser.chooseFile("Select Inputfile", inputFilters, "");
    }
    QSize opened;
    // The second dialog has another title and other filters, so the size has to hold across
    // dialogs and not just for the one that was resized.
    Answerer again([&](QFileDialog& dialog) { opened = dialog.size(); });

    chooser.chooseFile("Select Outputfile", outputFilters, "");

    QCOMPARE(opened, chosen);
}

void ChooserDialogTest::reportsInAWarningBox() {
    QWidget mainWindow;
    vantrel::MessageBoxReporter reporter(&mainWindow);
    // Has to exist before report is called, to record the box. No callback is given because no
    // file dialog opens.
    Answerer answerer;

    reporter.report("Cannot start /enc/l3enc: No such file or directory");

    QCOMPARE(answerer.messageBoxes,
             QStringList{QStringLiteral("Vantrel: Cannot start /enc/l3enc: No such file or directory")});
}

VANTREL_QTEST_MAIN(ChooserDialogTest)
#include "ChooserDialogTest.moc"
