/*
 * Runs the application object's lifetime. Run creates the UI and the entity manager, loads the
 * skin, key map and language, registers the core commands, shows Main and runs the Qt loop, then
 * tears everything down in reverse. A 100 ms timer drives the command queue, the clock text and a
 * tick counter, and a newly queued command also gets an immediate zero-delay run. Exceptions
 * escaping Qt event handling, timers and skin selection end up in AppException, which logs them
 * and shows an alert. Skins are listed from the Skins folder, checked against the registered
 * entities before they replace the current skin, and cycled through NextSkinName; termination
 * signals arrive through a socket notifier and take the Exit command's path.
 */
#include "AppCore.h"

#include "ClassicSkin.h"
#include "MultiLog.h"
#include "Paths.h"
#include "Skin.h"
#include "SkinDev.h"
#include "SkinChecker.h"
#include "SkinSelector.h"
#include "StrPack.h"
#include "Streams.h"
#include "TerminationSignals.h"
#include "UIManager.h"
#include "XErrors.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>

TGuardedApplication::TGuardedApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

// Any exception from delivering an event goes to OnException, if it is set, and the event counts
// as not handled (false); without a handler the exception is swallowed.
bool TGuardedApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        if (OnException)
            OnException(Error.what());
    } catch (...) {
        if (OnException)
            OnException("Unknown exception");
    }
    return false;
}

std::string ClockText(int Hour, int Minute, int Second)
{
    char Text[16];
    // Prints the hour and minute; Second only picks the separator. E.g. 9, 5, 42 gives "09:05" and
    // 9, 5, 43 gives "09 05"; 16 bytes hold the two-digit fields.
    std::snprintf(Text, sizeof Text, "%.2d%s%.2d", Hour, Second % 2 == 0 ? ":" : " ", Minute);
    return Text;
}

TAppCore::TAppCore(std::vector<std::string> Params) : Params(std::move(Params))
{
    LeakGuard(true);
    // Settings exists from construction on, so LoadSettings can run before CreateUI.
    Settings = std::make_unique<TAdvancedINIFile>();
}

void TAppCore::LogBanner() const
{
    LogWrite("=== " + GetAppName() + " " + GetVersion() + " ===");
}

// Settings and Params are released before LeakGuard(false); the other members are destroyed only
// after this body.
TAppCore::~TAppCore()
{
    Settings.reset();
    Params.clear();
    LeakGuard(false);
}

std::string TAppCore::GetVersion() const
{
    return ProgramVersion();
}

std::string ProgramVersion()
{
    // E.g. major 2 and minor 1 give "2.1"; a pre-release with patch 3 and tweak 120 appends " Beta
    // 3 (build 120)".
    std::string Version = std::to_string(VALMORA_VERSION_MAJOR) + "." + std::to_string(VALMORA_VERSION_MINOR);
#if VALMORA_PRERELEASE
    Version += " Beta " + std::to_string(VALMORA_VERSION_PATCH) + " (build " + std::to_string(VALMORA_VERSION_TWEAK) + ")";
#endif
    return Version;
}

bool TAppCore::HasParam(std::string_view Text) const
{
    // A switch "/ADD" may also be given in its GNU form "--add".
    const std::string GnuForm = !Text.empty() && Text.front() == '/' ? "--" + std::string(Text.substr(1)) : std::string();
    for (const std::string& Param : Params)
        if (SameText(Param, Text) || (!GnuForm.empty() && SameText(Param, GnuForm)))
            return true;
    return false;
}

std::string TAppCore::UserSettingsPath() const
{
    return UserDataPath(".ini");
}

std::string TAppCore::DataFolder() const
{
    return ProgramFolder();
}

void TAppCore::LoadSettings()
{
    // Built-in defaults come first, then FirstRun is forced to Yes, then the user's file is laid
    // on top. A file written by SaveSettings carries FirstRun=No, so InitDefaults runs only when
    // no saved file overrode it.
    auto Defaults = OpenResource("Prefs");
    Settings->OverloadFromStream(Defaults.get());
    Settings->WriteString("Application.FirstRun", "Yes");
    if (auto User = TFileStream::Open(UserSettingsPath(), TFileMode::Read))
        Settings->OverloadFromStream(User.get());
    if (SameText(Settings->ReadString("Application.FirstRun"), "Yes"))
        InitDefaults();
}

void TAppCore::SaveSettings()
{
    // Marks the settings so that the next LoadSettings skips InitDefaults.
    Settings->WriteString("Application.FirstRun", "No");
    Settings->SaveToFile(UserSettingsPath());
}

void TAppCore::CreateUI()
{
    LogWrite("+TAppCore.CreateUI");
    // Closing the last window must not end the loop; only Quit does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QString::fromStdString(GetAppName()));
    MainForm = std::make_unique<QWidget>();
    MainForm->setWindowTitle(QString::fromStdString(GetAppName()));
    // The exception hook is set only when the application object is a TGuardedApplication.
    if (auto* Guarded = dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()))
        Guarded->OnException = [this](const std::string& Message) { AppException(Message); };

    // The entity manager is created before the UI manager that is given it, and DestroyUI drops
    // them in the opposite order.
    Entities = std::make_unique<TEntityManager>();
    UI = std::make_unique<TUIManager>(Entities.get());
    // The program's icon (task bar, tray) is the built-in skin's emblem.
    if (TImagePack* Icon = UI->DefaultSkin->Resources->ImageByRef("Chrome.AppIcon"); Icon && Icon->FrameCount() > 0)
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(Icon->FrameBitmap(0))));

    // The skin selector wears the built-in skin's colours.
    TSelectorColors Colors;
    const TSkinResManager& Res = *UI->DefaultSkin->Resources;
    // Only the colours the built-in skin defines overwrite the selector's defaults.
    for (auto [Id, Color] : {std::pair{"Chrome", &Colors.Window}, {"ListBack", &Colors.List}, {"Ink", &Colors.Text},
                             {"InkDim", &Colors.Dim}, {"Accent", &Colors.Highlight}})
        if (Res.FindResource(TSkinResKind::Color, Id))
            *Color = ToQColor(Res.ColorByName(Id));
    SkinForm = std::make_unique<TSkinSelector>(Colors);
    SkinList = SkinForm->List();
    // The choice runs inside Guarded, so a throwing skin load is reported instead of escaping into
    // Qt.
    SkinForm->OnChosen = [this](const std::string& Name) { Guarded([this, Name] { SkinChosen(Name); }); };
    FillSkinList();
    LogWrite("-TAppCore.CreateUI");
}

void TAppCore::DestroyUI()
{
    LogWrite("+TAppCore.DestroyUI");
    // The hook is dropped before the objects AppException would reach are destroyed.
    if (auto* Guarded = dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()))
        Guarded->OnException = nullptr;
    // Controls unsubscribe from their holders as they go: the UI first.
    UI.reset();
    Entities.reset();
    // SkinList points into SkinForm, so it is cleared before the form goes.
    SkinList = nullptr;
    SkinForm.reset();
    MainForm.reset();
    LogWrite("-TAppCore.DestroyUI");
}

void TAppCore::RegisterEntities()
{
    Entities->SetEntity("Application.Exit", std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TAppCore::DoExit)));
    Entities->SetEntity("Application.Title", std::make_unique<TStringEntity>(GetAppName() + " " + GetVersion()));
    Entities->Subscribe("Application.Title", TEntityEvent(this, &TAppCore::DoTitleChanged));
    // The title handler is subscribed and then called once by hand, so window titles are right
    // from the start.
    DoTitleChanged(Entities->GetHolder("Application.Title"));
    Entities->SetEntity("Application.Help", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoHelp)));
    Entities->SetEntity("System.Time", std::make_unique<TStringEntity>("00:00"));
    Entities->SetEntity("System.Timer", std::make_unique<TBaseEntity>(0, 0, 0));
    Entities->SetEntity("System.Execute", std::make_unique<TStringEntity>("System.Execute", TEntityEvent(this, &TAppCore::DoExecute)));
    Entities->SetEntity("Application.ReloadSkin", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoReloadSkin)));
    Entities->SetEntity("Application.SelectSkin", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoSelectSkin)));
    Entities->SetEntity("Application.NextSkin", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCore::DoNextSkin)));
}

void TAppCore::UnregisterEntities()
{
    // Removed in reverse order of RegisterEntities; the Title subscription is dropped before its
    // entity.
    Entities->DeleteEntity("Application.NextSkin");
    Entities->DeleteEntity("Application.SelectSkin");
    Entities->DeleteEntity("Application.ReloadSkin");
    Entities->DeleteEntity("System.Execute");
    Entities->DeleteEntity("System.Timer");
    Entities->DeleteEntity("System.Time");
    Entities->DeleteEntity("Application.Help");
    // A notice may still show.
    Entities->DeleteEntity("Alert.Text");
    Entities->Unsubscribe("Application.Title", TEntityEvent(this, &TAppCore::DoTitleChanged));
    Entities->DeleteEntity("Application.Title");
    Entities->DeleteEntity("Application.Exit");
}

void TAppCore::RunQueue()
{
    if (QApplication::activeModalWidget())
        return;
    Entities->ProcessQueue();
}

void TAppCore::OnTimer()
{
    // A library that let go of its display may have put Xlib's fatal
    // handler back.
    KeepXErrorsLogged();
    // The queue also runs on every tick, not only on the zero-delay trigger.
    RunQueue();
    const QTime Now = QTime::currentTime();
    const std::string Clock = ClockText(Now.hour(), Now.minute(), Now.second());
    // Written only when the text changes; with the blinking separator, that is about once a second
    // out of ten ticks.
    if (Clock != Entities->GetText("System.Time"))
        Entities->SetText("System.Time", Clock);
    // Counts up by one every 100 ms tick.
    Entities->SetValue("System.Timer", Entities->GetValue("System.Timer") + 1);
}

// Order matters: entities exist from CreateUI on, resources need the UI, the core commands are
// registered before Main shows, and teardown runs in reverse after the loop returns.
void TAppCore::Run()
{
    LogWrite("+TAppCore.Run");
    CreateUI();
    LoadResources();
    RegisterEntities();
    UI->ShowWindowById("Main");
    LogWrite("=== Application has been shown");
    RunLoop();
    UnregisterEntities();
    DestroyUI();
    ReleaseTerminationSignals();
    LogWrite("-TAppCore.Run");
}

void TAppCore::ShowAlert(const std::string& Text)
{
    LogWrite("TAppCore.ShowAlert:" + Text);
    // The skin's own alert window when it has one.
    if (UI && Entities && UI->CanCreateWindow("Alert")) {
        // Alert.Text exists only for the modal window and is deleted as soon as ShowModalById
        // returns.
        Entities->SetEntity("Alert.Text", std::make_unique<TStringEntity>(Text));
        UI->ShowModalById("Alert");
        Entities->DeleteEntity("Alert.Text");
        return;
    }
    QMessageBox::warning(nullptr, QString::fromStdString(GetAppName()), QString::fromStdString(Text));
}

void TAppCore::ShowNotice(const std::string& Text)
{
    LogWrite("TAppCore.ShowNotice:" + Text);
    // Unlike ShowAlert, this leaves Alert.Text registered because the window stays up;
    // UnregisterEntities deletes it.
    if (UI && Entities && UI->CanCreateWindow("Alert")) {
        Entities->SetEntity("Alert.Text", std::make_unique<TStringEntity>(Text));
        UI->ShowWindowById("Alert");
        return;
    }
    auto* Box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(GetAppName()), QString::fromStdString(Text));
    Box->setModal(false);
    // NoticeBox owns the box, so a new notice destroys the previous one.
    NoticeBox.reset(Box);
    Box->show();
}

bool TAppCore::Confirm(const std::string& Text, const std::string& GoAhead)
{
    QMessageBox Box(QMessageBox::Question, QString::fromStdString(GetAppName()), QString::fromStdString(Text));
    QPushButton* Yes = Box.addButton(QString::fromStdString(GoAhead), QMessageBox::AcceptRole);
    QPushButton* Cancel = Box.addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button; only a click on the GoAhead button returns
    // true, and closing the box any other way returns false.
    Box.setDefaultButton(Cancel);
    Box.setEscapeButton(Cancel);
    Box.exec();
    return Box.clickedButton() == Yes;
}

void TAppCore::AppException(const std::string& Message)
{
    LogWrite("TAppCore.AppException! " + Message);
    // A failing ShowAlert is only logged, so no exception leaves AppException.
    try {
        ShowAlert(Message);
    } catch (...) {
        LogWrite("TAppCore.AppException: the alert failed too");
    }
}

void TAppCore::Guarded(const std::function<void()>& Work)
{
    try {
        Work();
    } catch (const std::exception& Error) {
        AppException(Error.what());
    } catch (...) {
        AppException("Unknown exception");
    }
}

void TAppCore::RunLoop()
{
    Timer = std::make_unique<QTimer>();
    Timer->setInterval(100);
    // Each tick runs OnTimer under Guarded.
    QObject::connect(Timer.get(), &QTimer::timeout, [this] { Guarded([this] { OnTimer(); }); });
    Timer->start();
    // Queued commands run at the loop's next turn: a file given on the
    // command line starts without waiting for a tick.
    const auto RunQueueSoon = [this] {
        // The timer is the context object, so a pending run is dropped once the timer is reset
        // after the loop.
        QTimer::singleShot(0, Timer.get(), [this] { Guarded([this] { RunQueue(); }); });
    };
    Entities->OnQueued = RunQueueSoon;
    // OnQueued covers commands queued from now on; commands already queued before the hook was set
    // are handled by this check.
    if (Entities->QueueLength() > 0)
        RunQueueSoon();
    // Signals stay caught after the loop: the shutdown that follows saves
    // the settings and the playlist, and a second signal must not cut it.
    CatchTerminationSignals();
    QApplication::exec();
    // Unhooked after exec returns, so no zero-delay run is scheduled against the timer that is
    // about to be destroyed.
    Entities->OnQueued = nullptr;
    Timer.reset();
}

void TAppCore::Quit()
{
    // Posted, so a quit asked for before the loop runs still ends it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TAppCore::DoExit(TEntityHolder*)
{
    // Windows are hidden at once; the loop ends later, when the posted quit is processed.
    if (UI)
        UI->HideAll();
    LogWrite("=== Application has been hidden");
    Quit();
}

void TAppCore::DoTitleChanged(TEntityHolder*)
{
    // The task bar shows window titles: "Main" carries the application's title.
    if (UI)
        UI->UpdateWindowTitles();
}

void TAppCore::DoHelp(TEntityHolder*)
{
    // The language falls back to English, then to the English page. With neither file present an
    // alert shows; when the desktop opens nothing, the built-in page viewer shows the page.
    std::string Language = Settings->ReadString("Application.Language");
    if (Language.empty())
        Language = "English";
    std::string File = DataFolder() + "Help/" + Language + ".html";
    if (!FileExists(File))
        File = DataFolder() + "Help/English.html";
    if (!FileExists(File))
        ShowAlert("Help file is not available");
    else if (!OpenWithShell(File))
        ShowPage(File);
}

void TAppCore::ShowPage(const std::string& File)
{
    LogWrite("TAppCore.ShowPage:" + File);
    auto Browser = std::make_unique<QTextBrowser>();
    Browser->setOpenExternalLinks(true);
    Browser->setSource(QUrl::fromLocalFile(QString::fromStdString(File)));
    // The title is set after setSource, so documentTitle is that of the loaded page.
    Browser->setWindowTitle(QString::fromStdString(GetAppName()) + QStringLiteral(" - ") + Browser->documentTitle());
    Browser->resize(720, 560);
    Browser->show();
    Browser->raise();
    Browser->activateWindow();
    // PageWindow keeps the browser alive; a second call replaces and destroys the previous one.
    PageWindow = std::move(Browser);
}

void TAppCore::DoExecute(TEntityHolder* Sender)
{
    auto* Command = dynamic_cast<TStringEntity*>(Sender->Entity);
    if (!Command)
        return;
    // The text is taken and the entity emptied, so a later trigger with no new text opens nothing.
    const std::string Target = std::move(Command->Text);
    Command->Text.clear();
    if (!Target.empty())
        OpenWithShell(Target);
}

bool TAppCore::OpenWithShell(const std::string& Target)
{
    const QString Text = QString::fromStdString(Target);
    const QUrl Url = Text.contains(QStringLiteral("://")) ? QUrl(Text) : QUrl::fromLocalFile(Text);
    if (QDesktopServices::openUrl(Url))
        return true;
    LogWrite("TAppCore.OpenWithShell: nothing opened " + Target);
    return false;
}

void TAppCore::CatchTerminationSignals()
{
    // A process-wide active TTerminationSignals is reused; only when there is none does the core
    // create and own one.
    if (!FSignals) {
        FSignals = TTerminationSignals::Active();
        if (!FSignals) {
            FOwnSignals = std::make_unique<TTerminationSignals>();
            FSignals = FOwnSignals.get();
        }
    }
    // Only one notifier is ever created, and none when the signals are not being caught.
    if (FSignalNotifier || !FSignals->Catching())
        return;
    FSignalNotifier = std::make_unique<QSocketNotifier>(FSignals->ReadHandle(), QSocketNotifier::Read);
    QObject::connect(FSignalNotifier.get(), &QSocketNotifier::activated, [this] {
        // A Drain of 0 read no signal. The first real signal starts the exit, and later ones are
        // only logged here.
        if (FSignals->Drain() == 0)
            return;
        if (FExitAsked) {
            LogWrite("TAppCore: termination signal while ending, ignored");
            return;
        }
        FExitAsked = true;
        LogWrite("TAppCore.RunLoop: termination signal");
        // The same way out as the Exit command, so the normal shutdown runs.
        if (Entities && Entities->GetHolder("Application.Exit")->Entity)
            Guarded([this] { Entities->Execute("Application.Exit"); });
        else
            Quit();
    });
}

void TAppCore::ReleaseTerminationSignals()
{
    // The notifier goes before the signal object whose handle it watches.
    FSignalNotifier.reset();
    FSignals = nullptr;
    FOwnSignals.reset();
}

void TAppCore::LoadResources()
{
    // A skin under edit is applied once the program's names are registered,
    // so that it is checked against them.
    if (SkinDevFolder.empty())
        LoadSkin(Settings->ReadString("Application.Skin"));
    // The key map and language are loaded whichever skin applies.
    LoadKeyboard("Keyboard");
    LoadLanguage("LangEn");
}

void TAppCore::LoadSkin(const std::string& Name)
{
    // A skin that cannot be opened is skipped, leaving the current skin in force.
    if (auto Pack = OpenSkinAt(DataFolder() + "Skins/" + Name))
        UI->LoadSkin(Pack.get());
}

void TAppCore::LoadKeyboard(std::string_view ResourceName)
{
    auto Resource = OpenResource(ResourceName);
    UI->Keyboard->LoadFromStream(Resource.get());
}

void TAppCore::LoadLanguage(std::string_view ResourceName)
{
    auto Resource = OpenResource(ResourceName);
    // The table is cleared only after the resource has opened, so a missing resource keeps the old
    // translations.
    if (!Resource)
        return;
    UI->Language->Clear();
    UI->Language->LoadFromStream(Resource.get());
}

std::string TAppCore::Translate(std::string_view Key) const
{
    // Without a UI the key comes back in angle brackets: "Foo" gives "<Foo>".
    return UI ? UI->Language->Translate(Key) : "<" + std::string(Key) + ">";
}

std::vector<std::string> TAppCore::SkinNames(const std::string& SkinsFolder)
{
    std::vector<std::string> Names;
    std::error_code Error;
    // Errors land in Error instead of being thrown, so a missing folder yields an empty list.
    for (const auto& Entry : std::filesystem::directory_iterator(SkinsFolder, Error)) {
        const std::string Name = Entry.path().filename().string();
        std::string Ext = Entry.path().extension().string();
        // Sub-folders and .zip or .wsz files, with the extension compared through SameText; names
        // keep their extension.
        if (Entry.is_directory(Error) || SameText(Ext, ".zip") || SameText(Ext, ".wsz"))
            Names.push_back(Name);
    }
    // Sorted, as NextSkinName's upper_bound requires.
    std::sort(Names.begin(), Names.end());
    return Names;
}

void TAppCore::FillSkinList()
{
    SkinForm->Fill(SkinNames(DataFolder() + "Skins/"), Settings->ReadString("Application.Skin"));
}

void TAppCore::TranslateSkinSelector()
{
    if (!SkinForm || !UI)
        return;
    // A missing translation falls back to the English text.
    auto Text = [this](const char* Key, const char* Otherwise) {
        return UI->Language->Find(Key).value_or(Otherwise);
    };
    SkinForm->SetTexts(Text("SkinSelector.Title", "Skin Selector"), Text("SkinSelector.BuiltIn", "(built-in skin)"));
}

bool TAppCore::ApplySkin(const std::string& Name)
{
    // The built-in skin needs no check: an empty name leaves only it in force.
    if (Name.empty()) {
        LoadSkin(Name);
        UI->ShowWindowById("Main");
        return true;
    }
    // Opened once and used both for the check and for the load.
    const std::unique_ptr<TStreamPack> Pack = OpenSkinAt(DataFolder() + "Skins/" + Name);
    if (!Pack) {
        ShowAlert("The skin \"" + Name + "\" cannot be opened.");
        return false;
    }
    TSkinCheckReport Report;
    {
        // Checked as loaded, with the classes the windows are built with;
        // the video control is left out, the check shows nothing.
        TSkin Candidate(Entities.get(), UI->Keyboard.get(), UI->Language.get());
        Candidate.Builder.Classes = UI->CurrentSkin->Builder.Classes;
        std::erase_if(Candidate.Builder.Classes, [](const auto& Class) { return SameText(Class.first, "Video"); });
        Candidate.LoadFromPack(Pack.get());
        // Candidate is destroyed at the end of this block; only the report leaves it.
        Report = CheckSkin(Candidate, Pack.get(), RegisteredEntities(*Entities));
    }
    // Unusable refuses the skin and keeps the current one; Problems only warn after the load.
    if (!Report.Unusable.empty()) {
        LogWrite("TAppCore.ApplySkin: refused " + Name + ": " + Report.Unusable);
        ShowAlert("The skin \"" + Name + "\" cannot be used, the skin in use stays:\n" + Report.Unusable + ".");
        return false;
    }
    UI->LoadSkin(Pack.get());
    UI->ShowWindowById("Main");
    if (!Report.Problems.empty())
        ShowAlert(SkinProblemsText(Name, Report.Problems));
    return true;
}

std::string SkinProblemsText(const std::string& Name, const std::vector<std::string>& Problems)
{
    std::string Text = "The skin \"" + Name + "\" has problems:";
    // At most three problems are listed; e.g. five give three lines and "(2 more: ...)".
    const size_t Shown = std::min<size_t>(Problems.size(), 3);
    for (size_t I = 0; I < Shown; ++I)
        Text += "\n" + Problems[I];
    if (Problems.size() > Shown)
        Text += "\n(" + std::to_string(Problems.size() - Shown) + " more: valmora --skin-check shows them all)";
    return Text;
}

void TAppCore::SkinChosen(const std::string& Name)
{
    // Choosing the skin already set only brings the selector forward; a refused skin puts the
    // selection back on the saved name.
    if (Name != Settings->ReadString("Application.Skin")) {
        if (ApplySkin(Name))
            Settings->WriteString("Application.Skin", Name);
        else
            SkinForm->Select(Settings->ReadString("Application.Skin"));
    }
    SkinForm->raise();
    SkinForm->activateWindow();
}

void TAppCore::DoReloadSkin(TEntityHolder*)
{
    // While a skin is under edit, the reload applies that folder instead of the saved skin.
    if (SkinDev) {
        SkinDev->Apply();
        return;
    }
    LoadSkin(Settings->ReadString("Application.Skin"));
    UI->ShowWindowById("Main");
}

std::string NextSkinName(const std::vector<std::string>& Sorted, const std::string& Current)
{
    // An empty Current is the built-in skin, followed by the first name, and an empty result after
    // the last name wraps back to it. E.g. with {"a","c"}: "" gives "a", "a" gives "c", "c" gives
    // "", and a vanished "b" gives "c" through upper_bound.
    if (Current.empty())
        return Sorted.empty() ? std::string() : Sorted.front();
    const auto Here = std::find(Sorted.begin(), Sorted.end(), Current);
    const auto Next = Here != Sorted.end() ? Here + 1 : std::upper_bound(Sorted.begin(), Sorted.end(), Current);
    return Next == Sorted.end() ? std::string() : *Next;
}

void TAppCore::DoNextSkin(TEntityHolder*)
{
    const std::vector<std::string> Names = SkinNames(DataFolder() + "Skins/");
    std::string Name = Settings->ReadString("Application.Skin");
    // A skin that cannot be used is passed over; the built-in one always can.
    for (size_t Tries = 0; Tries <= Names.size(); ++Tries) {
        Name = NextSkinName(Names, Name);
        if (ApplySkin(Name)) {
            Settings->WriteString("Application.Skin", Name);
            if (SkinForm)
                SkinForm->Select(Name);
            return;
        }
    }
}

void TAppCore::DoSelectSkin(TEntityHolder*)
{
    FillSkinList();
    // Over the main window, on its screen.
    const std::optional<QRect> Main = UI ? UI->MainGeometry() : std::nullopt;
    // Falls back to the primary screen, then to an 800x600 area when there is no screen; the
    // selector centres on Main when its geometry is known, else on the work area.
    QScreen* Screen = Main ? QGuiApplication::screenAt(Main->center()) : nullptr;
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    const QRect WorkArea = Screen ? Screen->availableGeometry() : QRect(0, 0, 800, 600);
    SkinForm->ShowIn(WorkArea, Main ? Main->center() : WorkArea.center());
}
