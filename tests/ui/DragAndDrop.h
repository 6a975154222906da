#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMap>
#include <QMimeData>
#include <QWidget>
#include <QWindow>

namespace vantrel::test {

// The formats of a drag and the data of each.
using Formats = QMap<QString, QByteArray>;

// What the window's drag and drop answered: whether the pointer showed the drop as taken, and the drop itself.
struct DragOutcome {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
    bool dropped = false;
};

// One drag as the platform's drag code hands it to the window: an enter and a move at the window's left edge, a move
// to the target, each carrying the last answer on, and the drop there, sent even when refused, as a careless source
// might.
inline DragOutcome DragAndDrop(QWidget& window, const Formats& formats, QPoint target, Qt::DropActions actions) {
    QMimeData data;
    for (auto format = formats.begin(); format != formats.end(); ++format)
        data.setData(format.key(), format.value());
    QWindow* handle = window.windowHandle();
    const QPoint edge(1, window.height() / 2);
    QDragEnterEvent enter(edge, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    DragOutcome outcome{enter.isAccepted(), enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction, false};
    for (const QPoint at : {edge, target}) {
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        if (outcome.action != Qt::IgnoreAction) {
            move.setDropAction(outcome.action);
            move.accept();
        }
        QApplication::sendEvent(handle, &move);
        outcome = {move.isAccepted(), move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, false};
    }
    QDropEvent drop(target, actions, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(outcome.action);
    QApplication::sendEvent(handle, &drop);
    outcome.dropped = drop.isAccepted();
    return outcome;
}

// What a file manager drags: the URIs of its files, one a line, alone or also as plain text.
inline Formats UriList(const QByteArray& list, bool plainToo) {
    Formats formats{{QStringLiteral("text/uri-list"), list}};
    if (plainToo)
        formats.insert(QStringLiteral("text/plain"), list);
    return formats;
}

inline Formats PlainText(const QByteArray& text) {
    return {{QStringLiteral("text/plain"), text}};
}

constexpr Qt::DropActions FileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

} // namespace vantrel::test
