#include "QtFileChooser.h"

#include "FileNameFilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>

namespace vantrel {

namespace {

// Qt restores the folder of the last dialog of any run from its own settings; this program chooses it every time.
// Files open in the current folder. Locating an encoder opens in the folder of Vantrel's own program, where the
// encoders that come with it lie, so that a first-time user picks one with a click.
QString startFolder(const std::vector<FileFilter>& filters) {
    if (!filters.empty() && listsPrograms(filters.front().pattern))
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace

QtFileChooser::QtFileChooser(QWidget* parent)
    : m_parent(parent) {}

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

    QFileDialog dialog(m_parent, QString::fromStdString(title));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The Options panel is a window of its own, not a child of the dialog's parent; it must wait as well.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(startFolder(filters));

    auto* entries = new FileEntryProxy(&dialog);
    dialog.setProxyModel(entries);
    dialog.setNameFilters(nameFilters);
    if (!filters.empty())
        entries->setPattern(filters.front().pattern);
    QObject::connect(&dialog, &QFileDialog::filterSelected, entries, [&](const QString& description) {
        const qsizetype entry = shown.indexOf(description);
        if (entry >= 0)
            entries->setPattern(filters[static_cast<std::size_t>(entry)].pattern);
    });
    dialog.selectFile(QString::fromStdString(fileName));

    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen.front()).toStdString();
}

void FileEntryProxy::setPattern(const std::string& pattern) {
    m_pattern = pattern;
    invalidateFilter();
}

bool FileEntryProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files)
        return true;
    const QFileInfo info = files->fileInfo(files->index(sourceRow, 0, sourceParent));
    if (info.isDir())
        return true;
    return listedUnder(m_pattern, QFile::encodeName(info.fileName()).toStdString(), info.isExecutable());
}

} // namespace vantrel
