#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vantrel::test {

// Answers the modal windows that the code under test opens and waits in, from the event loop it runs: the file
// dialog with `answer`, every message box with its default button after noting its title and text. A file dialog still
// open after its answer is cancelled, so that a failed check never leaves the test waiting.
class Answerer : public QObject {
public:
    explicit Answerer(std::function<void(QFileDialog&)> answer = {})
        : answer_(std::move(answer)) {
        connect(&poll_, &QTimer::timeout, this, &Answerer::answerWhatIsOpen);
        poll_.start(10);
    }

    QStringList messageBoxes; // "title: text"

private:
    void answerWhatIsOpen() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messageBoxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            QAbstractButton* answer = box->defaultButton();
            (answer ? answer : box->buttons().value(0))->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || answering_)
            return;
        answering_ = true;
        // From the event loop, not from within this timer's handler: Qt fires no timer again while its handler runs,
        // and a message box that the answer opens must still be seen.
        QMetaObject::invokeMethod(
            this,
            [this, dialog] {
                if (answer_)
                    answer_(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
                answering_ = false;
            },
            Qt::QueuedConnection);
    }

    std::function<void(QFileDialog&)> answer_;
    QTimer poll_;
    bool answering_ = false;
};

// The user types a name into the dialog's name field and opens it with Return.
inline void typeAndOpen(QFileDialog& dialog, const QString& name) {
    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    fileName->setText(name);
    QTest::keyClick(fileName, Qt::Key_Return);
}

} // namespace vantrel::test
