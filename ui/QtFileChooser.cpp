#include "QtFileChooser.h"

#include "FileDrops.h"
#include "FileNameFilter.h"

#include <platform/PosixFileSystem.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>

#include <map>
#include <memory>

namespace vantrel {

namespace {

// The folder of the last file chosen with each dialog in this run, by the dialog's title: the input, the output and
// each encoder's locate dialog remember their own, as the platform's dialogs do.
std::map<std::string, QString>& LastFolders() {
    static std::map<std::string, QString> folders;
    return folders;
}

// Qt restores the folder of the last dialog of any run from its own settings; this program chooses it every time.
// A dialog opens where its last choice was, while that folder is still there; the first time, files are chosen from
// the home folder, and an encoder is located in the folder of Vantrel's own program, where the encoders that come
// with it lie, so that a first-time user picks one with a click.
QString StartFolder(const std::string& title, const std::vector<FileFilter>& filters) {
    if (const auto last = LastFolders().find(title); last != LastFolders().end() && QFileInfo(last->second).isDir()) {
        return last->second;
    }
    if (!filters.empty() && ListsPrograms(filters.front().pattern)) {
        return QCoreApplication::applicationDirPath();
    }
    return QDir::homePath();
}

// The size the user last gave a dialog of this run by hand: the next ones open at it.
QSize& ChosenSize() {
    static QSize size;
    return size;
}

QSize FittedToScreen(const QWidget& window, QSize size) {
    if (const QScreen* screen = window.screen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    return size;
}

// Once a folder is listed, the Size, Type and Date Modified columns take the width their entries need. Unless the user
// has chosen a size in this run, the dialog then widens, as far as the screen allows, until the detail view shows them
// beside the Name column. `given` is the size the dialog has after the first folder is listed.
void FitColumnsWhenListed(QFileDialog& dialog, const std::shared_ptr<QSize>& given) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    const auto* files = qobject_cast<const QFileSystemModel*>(dialog.proxyModel()->sourceModel());
    if (!view || !files) {
        return;
    }
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [&dialog, view, given](const QString& folder) {
        // A folder listed after the user has answered changes nothing.
        if (!dialog.isVisible() || QDir(folder) != dialog.directory()) {
            return;
        }
        for (int column = 1; column < view->header()->count(); ++column) {
            view->resizeColumnToContents(column);
        }
        if (given->isValid()) {
            return;
        }
        const int missing = view->header()->length() - view->viewport()->width();
        if (!ChosenSize().isValid() && missing > 0) {
            dialog.resize(FittedToScreen(dialog, dialog.size() + QSize(missing, 0)));
        }
        *given = dialog.size();
    });
}

// A file dragged from a file manager onto the dialog is chosen by its name in its own folder, which the dialog then
// shows; the name field alone would take the dragged URI as text and make another name of it.
void TakeDroppedFile(QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        return;
    }
    static const PosixFileSystem files;
    auto* drops = new FileDrops(dialog, files);
    const auto take = [&dialog, name](const std::string& path) {
        const QFileInfo file(QString::fromStdString(path));
        dialog.setDirectory(file.absolutePath());
        name->setText(file.fileName());
    };
    drops->route(dialog, take);
    drops->route(*name, take);
}

} // namespace

QtFileChooser::QtFileChooser(QWidget* parent)
    : parent_(parent) {}

std::string QtFileChooser::chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                                      const std::string& fileName) {
    // Every entry gets the name filter "(*)", so that Qt's own matching lets every file through to the proxy; the
    // dialog hides that part and shows the description alone.
    QStringList shown;
    QStringList nameFilters;
    for (const FileFilter& filter : filters) {
        shown << QString::fromStdString(filter.description).simplified();
        nameFilters << shown.back() + QStringLiteral(" (*)");
    }

    QFileDialog dialog(parent_, QString::fromStdString(title));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Options panel is a window of its own, not a child of the dialog's parent; it must wait as well.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(StartFolder(title, filters));

    auto* entries = new FileEntryProxy(&dialog);
    dialog.setProxyModel(entries);
    dialog.setNameFilters(nameFilters);
    if (!filters.empty()) {
        entries->setPattern(filters.front().pattern);
    }
    QObject::connect(&dialog, &QFileDialog::filterSelected, entries, [&](const QString& description) {
        const qsizetype entry = shown.indexOf(description);
        if (entry >= 0) {
            entries->setPattern(filters[static_cast<std::size_t>(entry)].pattern);
        }
    });
    dialog.selectFile(QString::fromStdString(fileName));
    TakeDroppedFile(dialog);
    const auto given = std::make_shared<QSize>();
    FitColumnsWhenListed(dialog, given);
    if (ChosenSize().isValid()) {
        dialog.resize(FittedToScreen(dialog, ChosenSize()));
    }

    const int answer = dialog.exec();
    if (given->isValid() && dialog.size() != *given) {
        ChosenSize() = dialog.size();
    }
    if (answer != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return {};
    }
    LastFolders()[title] = QFileInfo(chosen.front()).absolutePath();
    return QFile::encodeName(chosen.front()).toStdString();
}

FileEntryProxy::FileEntryProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
    // Qt's collator for the C locale compares code points alone, with no number order; names sort by English rules
    // there, as a file manager sorts them in any locale.
    , names_(QLocale::system().language() == QLocale::C ? QLocale(QLocale::English) : QLocale::system()) {
    names_.setNumericMode(true);
    names_.setCaseSensitivity(Qt::CaseInsensitive);
}

void FileEntryProxy::setPattern(const std::string& pattern) {
    pattern_ = pattern;
    invalidateFilter();
}

bool FileEntryProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) {
        return true;
    }
    const QFileInfo info = files->fileInfo(files->index(sourceRow, 0, sourceParent));
    if (info.isDir()) {
        return true;
    }
    return ListedUnder(pattern_, QFile::encodeName(info.fileName()).toStdString(), info.isExecutable());
}

bool FileEntryProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) {
        return QSortFilterProxyModel::lessThan(left, right);
    }
    const QFileInfo a = files->fileInfo(left);
    const QFileInfo b = files->fileInfo(right);
    // The view turns the order round for a descending sort; folders stay first in it too.
    if (a.isDir() != b.isDir()) {
        return a.isDir() == (sortOrder() == Qt::AscendingOrder);
    }
    int order = 0;
    switch (left.column()) {
    case 1:
        order = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
        break;
    case 2:
        order = names_.compare(files->type(left), files->type(right));
        break;
    case 3:
        order = a.lastModified() < b.lastModified() ? -1 : (a.lastModified() > b.lastModified() ? 1 : 0);
        break;
    default:
        break;
    }
    return (order != 0 ? order : names_.compare(a.fileName(), b.fileName())) < 0;
}

} // namespace vantrel
