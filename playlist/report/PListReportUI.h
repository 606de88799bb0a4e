// The playlist report at the desktop: the save dialog with its template
// choices, a progress window that counts the entries and can cancel while
// the report is gathered on a worker thread, and the result opened with the
// desktop's default application for its type (an alert says when it
// cannot be).
#pragma once

#include "PListReport.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;
class TAdvancedINIFile;
class TPlayList;

class TPlayListReporter {
public:
    // Translate fills the "Info." words of the entries.
    TPlayListReporter(TAdvancedINIFile& Settings, TTranslateFunc Translate);
    ~TPlayListReporter();
    TPlayListReporter(const TPlayListReporter&) = delete;
    TPlayListReporter& operator=(const TPlayListReporter&) = delete;

    // Without one a GStreamer detector is made when a report first needs it.
    void SetMediaDetector(TMediaDetector* Detector) { FDetector = Detector; }

    // Where the template files are ("Report/" beside the program).
    std::string TemplateFolder = ReportTemplateFolder();
    // Opens the written report, false when it could not; the desktop's
    // default application when unset.
    std::function<bool(const std::string& Path)> OpenResult;
    // Tells the user something went wrong; a message box when unset.
    std::function<void(const std::string& Text)> Alert;
    // Owner of the dialogs; the active window when unset.
    QWidget* Parent = nullptr;

    // "PlayList.Report": the dialog starts in "Playlist.ReportDir" and stores
    // the chosen folder there; a name typed without extension gets the
    // template's. A template or report file that cannot be read or written
    // raises EInOutError, as a failed command does, for the application's
    // error display.
    void Run(TPlayList& PlayList);

private:
    // Runs the job to its end while the progress window counts it.
    bool Gather(TReportJob& Job, QWidget* Owner);
    void ShowAlert(QWidget* Owner, const std::string& Text);

    TAdvancedINIFile& FSettings;
    TTranslateFunc FTranslate;
    TMediaDetector* FDetector = nullptr;
    std::unique_ptr<TMediaDetector> FOwnDetector;
};
