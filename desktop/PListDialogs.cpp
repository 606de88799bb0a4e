/*
 * Qt implementation of the playlist's dialog interface. The open and save dialogs appear over the
 * active window, start in a folder chosen by TSysHelper, and take the playlist's filter converted
 * by QtFileDialogFilter. Folder browsing is handed to the TSysHelper given at construction.
 */
#include "PListDialogs.h"

#include "Integrator.h"
#include "SysHelper.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

std::vector<std::string> TPlayListDialogsQt::OpenFiles(const std::string& Title, const std::string& Filter,
                                                       const std::string& InitialDir)
{
    // Never the program's own folder: the one last used, else the user's media.
    const std::string Start = TSysHelper::DialogStartFolder(InitialDir, TSysHelper::MediaFolders());
    // Cancelling returns an empty list, so Files comes back empty.
    const QStringList Chosen = QFileDialog::getOpenFileNames(
        QApplication::activeWindow(), QString::fromStdString(Title), QString::fromStdString(Start),
        QString::fromStdString(QtFileDialogFilter(Filter)));
    std::vector<std::string> Files;
    Files.reserve(static_cast<size_t>(Chosen.size()));
    for (const QString& File : Chosen)
        Files.push_back(File.toStdString());
    return Files;
}

std::string TPlayListDialogsQt::BrowseForFolder(const std::string& Initial)
{
    return FSysHelper.BrowseForFolder(Initial);
}

std::string TPlayListDialogsQt::SaveFile(const std::string& Title, const std::string& Filter,
                                         const std::string& InitialDir, int& FilterIndex)
{
    const std::string Start = TSysHelper::DialogStartFolder(InitialDir, TSysHelper::MediaFolders());
    // The converted filter is split at ";;" so the 1-based FilterIndex can preselect one entry.
    const QStringList Filters = QString::fromStdString(QtFileDialogFilter(Filter)).split(QStringLiteral(";;"));
    // A FilterIndex of 0 or below picks the first entry. An index past the last entry gets an
    // empty string from value(), leaving the preselection to Qt.
    QString Chosen = Filters.value(std::max(FilterIndex, 1) - 1);
    const QString File = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(Title),
                                                      QString::fromStdString(Start), Filters.join(QStringLiteral(";;")),
                                                      &Chosen);
    // indexOf gives -1 when Chosen matches no entry, so FilterIndex becomes 0; picking the second
    // filter stores 2.
    FilterIndex = static_cast<int>(Filters.indexOf(Chosen)) + 1;
    return File.toStdString();
}
