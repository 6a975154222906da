#pragma once

// Ways of choosing in an Options list other than a click on an entry.

#include <QAccessible>
#include <QListWidget>
#include <QtTest>

namespace vantrel::test {

// A click in the empty space below the last entry. The list is stretched past its entries first, since it shows
// whole entries only and has no such space of its own.
inline void clickBelowTheLastEntry(QListWidget& list, Qt::KeyboardModifiers modifiers = {}) {
    list.resize(list.width(), list.height() + list.count() * list.sizeHintForRow(0));
    list.scrollToBottom();
    const QPoint below(list.viewport()->width() / 2, list.viewport()->height() - 2);
    QVERIFY(!list.indexAt(below).isValid());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, below);
}

// As an assistive tool selects, through the list's accessible interfaces that AT-SPI passes its requests on to: the
// entry's "toggle" action, or the table's "select row" and "unselect row".
inline void selectThroughAccessibility(QListWidget& list, const QString& way, int row) {
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
    if (way == QStringLiteral("toggle"))
        view->child(row)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    else if (way == QStringLiteral("select row"))
        view->tableInterface()->selectRow(row);
    else
        view->tableInterface()->unselectRow(row);
}

} // namespace vantrel::test
