// The playlist report at the desktop: the save dialog with its template
// choices, a progress window that can cancel a long report, and the result
// opened with the desktop's default application for its type.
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
    // Opens the written report; the desktop's default application when unset.
    std::function<void(const std::string& Path)> OpenResult;
    // Owner of the dialogs; the active window when unset.
    QWidget* Parent = nullptr;

    // "PlayList.Report": the dialog starts in "Playlist.ReportDir" and stores
    // the chosen folder there. A template or report file that cannot be read
    // or written raises EInOutError, as a failed command does, for the
    // application's error display.
    void Run(TPlayList& PlayList);

private:
    TAdvancedINIFile& FSettings;
    TTranslateFunc FTranslate;
    TMediaDetector* FDetector = nullptr;
    std::unique_ptr<TMediaDetector> FOwnDetector;
};
