/*
 * Supplies main for Qt tests, with or without a QApplication. The private home is declared first,
 * so the environment is set before Qt reads it, and it is destroyed last, after the test object
 * and the application are gone. Both forms return what qExec gives, so a failed test makes the
 * program's exit status nonzero. The application form also fixes font resolution at 96 dpi, so
 * that point sizes do not depend on the screen.
 */
#pragma once

#include "PrivateHome.h"

#include <QApplication>
#include <QTest>

// QTEST_MAIN and QTEST_APPLESS_MAIN, in a private home (PrivateHome.h) made before anything of Qt's runs: Qt keeps
// the file dialog's history and Qt Test its own settings under the home folder.
#define VANTREL_QTEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char** argv) {                                                                                  \
        const vantrel::test::PrivateHome home;                                                                         \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// For test objects that need no application object; widgets cannot be created under this one.
#define VANTREL_QTEST_APPLESS_MAIN(TestObject)                                                                         \
    int main(int argc, char** argv) {                                                                                  \
        const vantrel::test::PrivateHome home;                                                                         \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
