/*
 * Runs the playlist report from the desktop. Run asks for a target file and a template through a
 * save dialog, builds a TPlayListReport with a media detector and a frozen translator, and wraps
 * it in a TReportJob. Gather then spins a local event loop with a progress window until the job
 * finishes or is cancelled. The chosen folder goes back into the settings, and the finished file
 * is handed to OpenResult or the desktop's default handler, with ShowAlert telling the user when
 * nothing opens it. DialogFilters keeps the dialog's filters in the same order as ReportFilters,
 * so a filter's position maps to its template.
 */
#include "PListReportUI.h"

#include "Integrator.h"
#include "MediaDetector.h"
#include "MultiLog.h"
#include "PList.h"
#include "Settings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// The dialog's filter list; the position of each item is its template's
// filter index, so an item is never dropped (an empty mask matches all).
QStringList DialogFilters(const std::vector<TReportFilter>& Filters)
{
    QStringList Result;
    for (const TReportFilter& Filter : Filters) {
        // The description and pattern are joined with "|" into a single string for
        // QtFileDialogFilter to turn into a Qt name filter.
        std::string Text = QtFileDialogFilter(Filter.Description + "|" + Filter.Pattern);
        if (Text.empty())
            Text = Filter.Description + " (*)";
        Result << QString::fromStdString(Text);
    }
    return Result;
}

}  // namespace

TPlayListReporter::TPlayListReporter(TAdvancedINIFile& Settings, TTranslateFunc Translate)
    : FSettings(Settings), FTranslate(std::move(Translate))
{
}

TPlayListReporter::~TPlayListReporter() = default;

void TPlayListReporter::Run(TPlayList& PlayList)
{
    LogWrite("+TPlayList.Report");
    const std::vector<TReportTemplateFile> Templates = ListReportTemplates(TemplateFolder);
    const QStringList Filters = DialogFilters(ReportFilters(Templates));

    // Both dialogs and the alert share this owner, so they stay in front of the same window.
    QWidget* Owner = Parent ? Parent : QApplication::activeWindow();
    QFileDialog Dialog(Owner, QStringLiteral("Save report..."),
                       QString::fromStdString(FSettings.ReadString("Playlist.ReportDir")));
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setNameFilters(Filters);
    Dialog.selectFile(QStringLiteral("report"));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) {
        LogWrite("-TPlayList.Report(cancelled)");
        return;
    }
    const QString Chosen = Dialog.selectedFiles().front();
    // Only the folder is remembered, not the file name, so the next run opens there with "report"
    // preselected.
    FSettings.WriteString("Playlist.ReportDir", QFileInfo(Chosen).absolutePath().toStdString());

    // Converts the selected filter into a 1-based template index: the second filter gives indexOf
    // 1, so index 2. A filter text not found in the list gives indexOf -1, so 0, which max raises
    // to 1.
    const int FilterIndex = std::max(1, static_cast<int>(Filters.indexOf(Dialog.selectedNameFilter())) + 1);
    std::string TemplateText;
    TTemplateKind Kind = TTemplateKind::Text;
    if (!ChooseReportTemplate(FilterIndex, Templates, TemplateText, &Kind)) {
        LogWrite("-TPlayList.Report(FAIL)");
        throw EInOutError("Cannot read the report template " + Templates[static_cast<size_t>(FilterIndex - 2)].Path);
    }
    // A bare name gets the template's extension, so the desktop knows what
    // opens it.
    const std::string Path = WithPatternExtension(Chosen.toStdString(), ReportFilters(Templates)[FilterIndex - 1].Pattern);

    // An injected detector always wins. Otherwise one detector is made once and kept in
    // FOwnDetector for every later report of this reporter.
    if (!FDetector && !FOwnDetector)
        FOwnDetector = std::make_unique<TGstMediaDetector>();
    TPlayListReport Report(TemplateText, Kind);
    Report.SetMediaDetector(FDetector ? FDetector : FOwnDetector.get());
    // The worker needs words that no longer depend on the language table.
    Report.SetTranslator(FrozenTranslator(FTranslate));

    TReportJob Job(Report, ReportFileNames(PlayList), Path);
    if (!Gather(Job, Owner)) {
        LogWrite("-TPlayList.Report(cancelled)");
        return;
    }
    // The OpenResult hook replaces the desktop call entirely when set, so its return value alone
    // decides whether the alert appears.
    const bool Opened = OpenResult ? OpenResult(Path) : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Path)));
    if (!Opened) {
        LogWrite("TPlayList.Report:cannot open " + Path);
        ShowAlert(Owner, "The report was saved as " + Path + ", but no program could open it.");
    }
    LogWrite("-TPlayList.Report");
}

bool TPlayListReporter::Gather(TReportJob& Job, QWidget* Owner)
{
    // The progress range is an int, so a job total above INT32_MAX is capped there; Done is capped
    // the same way below.
    const int Total = static_cast<int>(std::min<int64_t>(Job.Total(), INT32_MAX));
    QProgressDialog Progress(QStringLiteral("Gathering media information..."), QStringLiteral("Cancel"), 0, Total, Owner);
    Progress.setWindowTitle(QStringLiteral("Report"));
    Progress.setWindowModality(Qt::ApplicationModal);
    // Short reports finish before a window would flash up.
    Progress.setMinimumDuration(500);
    // Without these two settings, reaching the maximum would reset and hide the window before the
    // loop sees Job.Finished().
    Progress.setAutoReset(false);
    Progress.setAutoClose(false);

    QEventLoop Loop;
    QTimer Poll;
    Poll.setInterval(50);
    bool Updating = false;
    // Polls every 50 ms instead of being driven by the job. It is the only place the loop quits in
    // normal operation, so a cancelled job keeps the window up ("Cancelling...") until the job
    // itself reports it has finished.
    QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
        if (Job.Finished()) {
            Loop.quit();
            return;
        }
        // A modal progress window runs events inside setValue: no second
        // update may start from there.
        if (Updating)
            return;
        Updating = true;
        const int Done = static_cast<int>(std::min<int64_t>(Job.Done(), INT32_MAX));
        if (!Progress.wasCanceled()) {
            Progress.setLabelText(QStringLiteral("Gathering media information: %1 of %2 entries").arg(Done).arg(Total));
            Progress.setValue(Done);
        }
        Updating = false;
    });
    // Cancel only asks the job to stop. The dialog stays up with the new label, and the poll above
    // still waits for Finished.
    QObject::connect(&Progress, &QProgressDialog::canceled, &Loop, [&] {
        Job.Cancel();
        Progress.setLabelText(QStringLiteral("Cancelling..."));
    });
    Poll.start();
    Loop.exec();
    Poll.stop();
    // The loop also ends when the application quits: the report stops then.
    if (!Job.Finished())
        Job.Cancel();
    Progress.close();
    // The result comes from the job, so a cancelled or failed job makes Run return without opening
    // anything.
    return Job.Result();
}

// The Alert hook replaces the message box entirely when set.
void TPlayListReporter::ShowAlert(QWidget* Owner, const std::string& Text)
{
    if (Alert)
        Alert(Text);
    else
        QMessageBox::warning(Owner, QStringLiteral("Report"), QString::fromStdString(Text));
}
