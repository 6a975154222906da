#pragma once

#include <core/Services.h>

#include <QCollator>
#include <QSortFilterProxyModel>

#include <string>

class QWidget;

namespace vantrel {

// The one file dialog of the program, for the input and output choices and for locating an encoder: Qt's own
// dialog, so it looks and matches names the same on every desktop. Each call opens a fresh application-modal dialog
// in the folder of the last file chosen with a dialog of its title in this run, or else in the home folder (one that
// locates a program: in the folder of Vantrel's own program, beside the encoders that come with it), with the first
// filter entry selected and the given file name (empty for every caller).
//
// It accepts any name, also of a file that does not exist yet: the output normally does not. Nothing asks about
// overwriting and no suffix is added. A located encoder that is not there is caught later: its launch is refused
// with a message, and the next Start asks again because no file exists at the stored path.
class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr);

    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override;

private:
    QWidget* parent_;
};

// Lists the folders and the files of one filter entry in the dialog, matched by FileNameFilter's rules in place of
// Qt's own name filters (those know no ".exe" rule and match "*.*" only against names with a dot). Its source is the
// dialog's QFileSystemModel. It sorts as file managers do: folders first in either order, then by the column, and
// names in either case and with their numbers in number order (a2, a10, B).
class FileEntryProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FileEntryProxy(QObject* parent = nullptr);

    void setPattern(const std::string& pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    std::string pattern_ = "*";
    QCollator names_;
};

} // namespace vantrel
