#include "FileDrops.h"

#include <core/Services.h>
#include <core/UriList.h>

#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QWidget>

namespace vantrel {

namespace {

// A source that offers only to move its file deletes it once the drop is accepted; a drop here takes a name and
// leaves the file where it is.
Qt::DropAction HarmlessAction(Qt::DropActions possible) {
    if (possible.testFlag(Qt::CopyAction)) {
        return Qt::CopyAction;
    }
    return possible.testFlag(Qt::LinkAction) ? Qt::LinkAction : Qt::IgnoreAction;
}

} // namespace

FileDrops::FileDrops(QObject& parent, const FileSystem& files)
    : QObject(&parent)
    , files_(files)
    , thisHost_(QSysInfo::machineHostName().toStdString()) {}

void FileDrops::route(QWidget& target, Take take) {
    routes_[&target] = std::move(take);
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const auto route = routes_.find(watched);
    if (!drop->mimeData() || route == routes_.end()) {
        return false;
    }
    // The data of a drag from another program is fetched from it at each look: a move keeps what its enter found,
    // and the drop looks again, since the file may have gone meanwhile.
    if (type != QEvent::DragMove) {
        entered_ = offerOf(*drop->mimeData());
    }
    if (!entered_.list) {
        return false;
    }
    const Qt::DropAction action = HarmlessAction(drop->possibleActions());
    if (!entered_.file || action == Qt::IgnoreAction) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(action);
    drop->accept();
    if (type == QEvent::Drop) {
        route->second(*entered_.file);
    }
    return true;
}

FileDrops::Offer FileDrops::offerOf(const QMimeData& data) const {
    const QString uriList = QStringLiteral("text/uri-list");
    const std::string list = data.hasFormat(uriList) ? data.data(uriList).toStdString() : data.text().toStdString();
    if (!data.hasFormat(uriList) && !WrittenAsUris(list)) {
        return {};
    }
    std::optional<std::string> path = SingleLocalPath(list, thisHost_);
    // A field holds text: a name whose bytes are no UTF-8 would reach the encoder as another name.
    if (path && (QString::fromStdString(*path).toStdString() != *path || !files_.exists(*path))) {
        path.reset();
    }
    return {true, std::move(path)};
}

} // namespace vantrel
