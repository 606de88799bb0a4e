#include "PListReportUI.h"

#include "Integrator.h"
#include "MediaDetector.h"
#include "MultiLog.h"
#include "PList.h"
#include "Settings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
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
    const std::string Path = Chosen.toStdString();
    FSettings.WriteString("Playlist.ReportDir", QFileInfo(Chosen).absolutePath().toStdString());

    const int FilterIndex = std::max(1, static_cast<int>(Filters.indexOf(Dialog.selectedNameFilter())) + 1);
    std::string TemplateText;
    if (!ChooseReportTemplate(FilterIndex, Templates, TemplateText)) {
        LogWrite("-TPlayList.Report(FAIL)");
        throw EInOutError("Cannot read the report template " + Templates[static_cast<size_t>(FilterIndex - 2)].Path);
    }

    if (!FDetector && !FOwnDetector)
        FOwnDetector = std::make_unique<TGstMediaDetector>();
    TPlayListReport Report(TemplateText);
    Report.SetMediaDetector(FDetector ? FDetector : FOwnDetector.get());
    Report.SetTranslator(FTranslate);

    const std::vector<std::string> Files = ReportFileNames(PlayList);
    QProgressDialog Progress(QStringLiteral("Writing the report..."), QStringLiteral("Cancel"), 0,
                             static_cast<int>(std::min<size_t>(Files.size(), INT32_MAX)), Owner);
    Progress.setWindowModality(Qt::ApplicationModal);
    // Short reports finish before a window would flash up.
    Progress.setMinimumDuration(500);
    Progress.setAutoReset(false);
    const bool Completed = Report.SaveToFile(Files, Path, [&Progress](int64_t Done, int64_t) {
        // A modal progress window handles its own events in setValue, so the
        // cancel button and repaints work while the report is being written.
        Progress.setValue(static_cast<int>(std::min<int64_t>(Done, INT32_MAX)));
        return !Progress.wasCanceled();
    });
    Progress.close();
    if (!Completed) {
        LogWrite("-TPlayList.Report(cancelled)");
        return;
    }
    if (OpenResult)
        OpenResult(Path);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Chosen)))
        LogWrite("TPlayList.Report:cannot open " + Path);
    LogWrite("-TPlayList.Report");
}
