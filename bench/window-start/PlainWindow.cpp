// The floor the main window is held against: a plain frameless Qt window of the same size with what a window of
// the kind shows first, two labels, two line edits and two radio buttons, and nothing loaded that it does not need.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(70, 94, 424, 431);
    auto* input = new QLabel(QStringLiteral("Input file"), &window);
    input->move(64, 100);
    auto* inputPath = new QLineEdit(&window);
    inputPath->setGeometry(64, 136, 289, 19);
    auto* output = new QLabel(QStringLiteral("Output file"), &window);
    output->move(64, 188);
    auto* outputPath = new QLineEdit(&window);
    outputPath->setGeometry(64, 224, 289, 19);
    auto* first = new QRadioButton(QStringLiteral("Use Fraunhofer IIS L3enc"), &window);
    first->move(80, 360);
    first->setChecked(true);
    auto* second = new QRadioButton(QStringLiteral("Use Xing's TOMPG"), &window);
    second->move(260, 360);
    window.show();
    return QApplication::exec();
}
