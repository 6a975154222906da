#pragma once

#include <FakeServices.h>
#include <ui/Form1.h>

#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <utility>

namespace vantrel::test {

// A text value as the settings reader gives it back.
inline std::string Stored(const std::string& text) {
    return text;
}

// The user replaces a field's whole text, as after selecting it all.
inline void TypeOver(QLineEdit& field, const QString& text) {
    field.setFocus();
    field.selectAll();
    if (text.isEmpty())
        QTest::keyClick(&field, Qt::Key_Delete);
    else
        QTest::keyClicks(&field, text);
}

// A main window over fake services, as the program builds it before start-up.
struct Form1Fixture {
    FakeServices fakes;
    FakeSound sound;
    FakeProgramEnd programEnd;
    Form1 form{Form1Services{fakes.files, fakes.chooser, fakes.settings, fakes.settings, fakes.processes,
                             fakes.reporter, sound, programEnd}};

    // Start-up and the first show, as the program runs them.
    [[nodiscard]] bool open() {
        form.Load();
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    }

    // Both encoders stored and present, so a Start launches at once; /wav/song.wav exists too.
    void installEncoders() {
        fakes.settings.stored["L3EncPath"] = Stored("/enc/l3enc");
        fakes.settings.stored["TOMPGPath"] = Stored("/enc/tompg");
        fakes.files.files = {"/enc/l3enc", "/enc/tompg", "/wav/song.wav"};
    }
};

// Each test function gets a main window of its own.
class Form1TestCase : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<Form1Fixture> fixture_;

    Form1& form() { return fixture_->form; }
    FakeServices& fakes() { return fixture_->fakes; }

private slots:
    void init() { fixture_ = std::make_unique<Form1Fixture>(); }
    void cleanup() { fixture_.reset(); }
};

} // namespace vantrel::test
