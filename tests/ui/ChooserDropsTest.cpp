// A file dragged from a file manager onto the file dialog is chosen as the path it is, in its own folder; its name
// field would otherwise take the dragged URI as text and make a name in the dialog's folder of it.

#include "Answerer.h"
#include "DragAndDrop.h"

#include <ui/QtFileChooser.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTestMain.h>

using namespace vantrel;
using namespace vantrel::test;

class ChooserDropsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(folder_.isValid());
        here_ = QDir(folder_.path()).canonicalPath();
        for (const QString& name : {QStringLiteral("a.wav"), QStringLiteral("sub/Caf\u00e9 tone.wav")}) {
            QVERIFY(QDir(here_).mkpath(QFileInfo(QDir(here_).filePath(name)).path()));
            QFile file(QDir(here_).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void choosesTheDroppedFile_data() {
        QTest::addColumn<QStringList>("dragged"); // names in the test's folder, each as the URI a file manager sends
        QTest::addColumn<bool>("onTheList");      // dropped on the dialog's list of files, or else on its name field
        QTest::addColumn<QString>("chosen");      // empty: the drop is refused
        for (const bool onTheList : {false, true}) {
            const char* where = onTheList ? "file list" : "name field";
            QTest::addRow("a file, on the %s", where) << QStringList{"a.wav"} << onTheList << "a.wav";
            QTest::addRow("a name with a space and an accent, on the %s", where)
                << QStringList{"sub/Caf\u00e9 tone.wav"} << onTheList << "sub/Caf\u00e9 tone.wav";
            QTest::addRow("a folder, on the %s", where) << QStringList{"sub"} << onTheList << "";
            QTest::addRow("two files, on the %s", where)
                << QStringList{"a.wav", "sub/Caf\u00e9 tone.wav"} << onTheList << "";
            QTest::addRow("a file that is not there, on the %s", where) << QStringList{"gone.wav"} << onTheList << "";
        }
    }

    void choosesTheDroppedFile() {
        QFETCH(QStringList, dragged);
        QFETCH(bool, onTheList);
        QFETCH(QString, chosen);
        QByteArray list;
        for (const QString& name : dragged)
            list += QUrl::fromLocalFile(QDir(here_).filePath(name)).toEncoded() + "\r\n";
        DragOutcome outcome;
        QString nameAfterDrop = QStringLiteral("not looked at");
        Answerer answerer([&](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QWidget* target = name;
            if (onTheList) {
                for (auto* view : dialog.findChildren<QAbstractItemView*>())
                    if (view->isVisible() && view->objectName().endsWith(QLatin1String("View")))
                        target = view->viewport();
            }
            outcome = DragAndDrop(dialog, UriList(list, true), target->mapTo(&dialog, target->rect().center()),
                                  FileManagerActions);
            nameAfterDrop = name->text();
            if (outcome.dropped)
                QTest::keyClick(name, Qt::Key_Return);
        });

        const std::string path = QtFileChooser().chooseFile("Select Inputfile", {{"All files", "*.*"}}, "");

        QCOMPARE(outcome.accepted, !chosen.isEmpty());
        QCOMPARE(outcome.dropped, !chosen.isEmpty());
        QCOMPARE(nameAfterDrop, chosen.isEmpty() ? QString() : QFileInfo(chosen).fileName());
        QCOMPARE(QString::fromStdString(path), chosen.isEmpty() ? QString() : QDir(here_).filePath(chosen));
    }

private:
    QTemporaryDir folder_;
    QString here_;
};

VANTREL_QTEST_MAIN(ChooserDropsTest)
#include "ChooserDropsTest.moc"
