#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace vantrel {

class FileSystem;

// Files dragged from a file manager, through the toolkit's drag and drop alone, so that a drag under X11 and one
// under Wayland meet the same rules. One local file, named by a text/uri-list or by plain text written as URIs, is
// taken by the target it is dropped on, as its path. Any other list (several files, a folder, an address on another
// machine, a file that is not there) is refused while it is dragged, so that the pointer says so before the drop, and
// no URI ever reaches a field as text. Plain text that is no URI list is left to the targets' own drops: a field
// inserts it.
class FileDrops : public QObject {
    Q_OBJECT
public:
    using Take = std::function<void(const std::string& path)>;

    FileDrops(QObject& parent, const FileSystem& files);

    // A window takes the drops on its children too, except on those that take drops themselves, such as fields:
    // each of those needs a route of its own.
    void route(QWidget& target, Take take);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What one drag offers: whether it is a list of URIs, and the file it names when it may be taken.
    struct Offer {
        bool list = false;
        std::optional<std::string> file;
    };
    Offer offerOf(const QMimeData& data) const;

    const FileSystem& files_;
    std::string thisHost_;
    std::map<const QObject*, Take> routes_;
    Offer entered_; // what the drag that entered last offers
};

} // namespace vantrel
