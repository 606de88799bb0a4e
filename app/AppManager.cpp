#include "AppManager.h"

#include "AddressDialog.h"
#include "AppCommands.h"
#include "CommandLine.h"
#include "GraphHelper.h"
#include "Integrator.h"
#include "MediaLoading.h"
#include "Mixer.h"
#include "Mpris.h"
#include "MultiLog.h"
#include "OnScreenDisplay.h"
#include "Paths.h"
#include "PlayerDS.h"
#include "PlayerDVD.h"
#include "PlayerQT.h"
#include "PList.h"
#include "PListDialogs.h"
#include "PListFormats.h"
#include "PListReportUI.h"
#include "PListView.h"
#include "ReplacingFile.h"
#include "ResumePlayback.h"
#include "SkinDev.h"
#include "SkinVideo.h"
#include "SysHelper.h"
#include "SkinLayout.h"
#include "UIManager.h"
#include "VideoWindow.h"
#include "ViewingCommands.h"
#include "XErrors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

TAppManager* App = nullptr;

TAppManager::TAppManager(std::vector<std::string> Params) : TAppCore(std::move(Params))
{
    StartTime = NowAsDateTime();
    SysHelper = std::make_unique<TSysHelper>();
    LogBanner();
}

bool IsSwitch(std::string_view Param)
{
    for (const char* Word : {"ADD", "NEW", "MENU", "INFO"})
        if (SameText(Param, std::string("/") + Word) || SameText(Param, std::string("--") + Word))
            return true;
    return false;
}

std::vector<std::string> AbsoluteFileParams(std::vector<std::string> Params, const std::string& Folder)
{
    for (std::string& Param : Params) {
        if (Param.empty() || Param.front() == '/' || IsSwitch(Param) || Param.find("://") != std::string::npos)
            continue;
        Param = Folder + (Folder.empty() || Folder.back() == '/' ? "" : "/") + Param;
    }
    return Params;
}

TAppManager::~TAppManager() = default;

void TAppManager::InitDefaults()
{
    const bool Russian = QLocale::system().language() == QLocale::Russian;
    Settings->WriteString("Application.Language", Russian ? "Russian" : "English");
    // The Cyrillic character set number for Russian desktops, the default set otherwise.
    Settings->WriteInteger("Subtitles.Charset", Russian ? 204 : 0);
}

std::string TAppManager::LastRunPlayListPath() const
{
    return TPlayList::LastRunPath();
}

std::string TAppManager::ResumeStorePath() const
{
    return ChangeFileExt(UserSettingsPath(), ".resume");
}

void TAppManager::RegisterEntities()
{
    TAppCore::RegisterEntities();
    Integrator = std::make_unique<TWINtegrator>(*Settings);
    Integrator->ResetLists();
    PlayListDialogs = MakePlayListDialogs();
    PlayListReader = std::make_unique<TPlayListFileReader>();
    PlayList = std::make_unique<TPlayList>(*Entities, *Settings, *Integrator, *PlayListDialogs, *PlayListReader);
    LoadLastRun(*PlayList, LastRunPlayListPath());
    Reporter = std::make_unique<TPlayListReporter>(*Settings, [this](std::string_view Key) { return Translate(Key); });
    PlayList->Reporter = [this](TPlayList& List) { Reporter->Run(List); };
    Reporter->Alert = [this](const std::string& Text) { ShowAlert(Text); };
    Entities->SetEntity(TPlayList::EntityName, PlayList.get());
    VideoWindow = std::make_unique<TVideoWindow>(Entities.get());
    VideoWindow->OnShowCursor = [this](bool Show) { SysHelper->ShowCursor(Show); };
    Entities->SetEntity(TVideoWindow::EntityName, VideoWindow.get());
    UI->SetTrayIcon(Settings->ReadBool("Application.MinimizeToTray"));
    UI->RegisterClass("Video", [](QWidget* Parent) -> TVodaControl* { return new TSkinVideo(Parent); });
    UI->RegisterClass("PlayList", [](QWidget* Parent) -> TVodaControl* { return new TSkinPlayList(Parent); });
    UI->RegisterClass("ShiftButton", ShiftButtonClass());
    Mixer = std::make_unique<TMixer>();
    ScreenSaver = std::make_unique<TScreenSaverFollower>(*Entities, *SysHelper);

    Entities->SetEntity("Application.Build", std::make_unique<TStringEntity>(GetVersion()));
    TMediaLoadingHooks Hooks;
    Hooks.CurrentFile = [this] { return PlayList->GetCurrentFileName(); };
    Hooks.IdleTitle = [this] { return GetAppName() + " " + GetVersion(); };
    Hooks.FindText = [this](std::string_view Key) {
        return UI ? UI->Language->Find(Key) : std::optional<std::string>();
    };
    PlayList->NothingToPlay = [this, FindText = Hooks.FindText](const std::vector<std::string>& Paths) {
        ShowNotice(NothingToPlayText(Paths, FindText));
    };
    Hooks.ShowAlert = [this](const std::string& Text) { ShowAlert(Text); };
    Hooks.ShowNotice = [this](const std::string& Text) { ShowNotice(Text); };
    Hooks.ShowModalById = [this](const std::string& Id) { UI->ShowModalById(Id); };
    Hooks.CurrentChosen = [this] { return PlayList->CurrentChosen; };
    Hooks.LoadNext = [this] { return PlayList->LoadNext(); };
    Hooks.EntryCount = [this] { return PlayList->Count(); };
    Hooks.IsMissing = MissingLocalFile;
    Hooks.Rate = [this] { return Viewing ? Viewing->Rate() : 1.0; };
    Hooks.Started = [this] {
        if (Settings->ReadBool("OSD.Info.Show") && OnScreen)
            OnScreen->Show(Entities->GetText("Player.Title"));
        if (Resume && Media && Media->Player())
            Resume->Started(*Media->Player());
    };
    Hooks.Closing = [this](TPlayer& Player) {
        if (Resume)
            Resume->Closing(Player);
    };
    Hooks.Ended = [this] {
        if (Resume)
            Resume->Ended();
    };
    Resume = std::make_unique<TResumePlayback>(
        *Entities, *Settings, ResumeStorePath(), [this] { return Media ? Media->Player() : nullptr; }, Hooks.FindText,
        [this](const std::string& Text) {
            if (OnScreen)
                OnScreen->Show(Text);
        });
    OnScreen = std::make_unique<TOnScreenDisplay>(
        *Entities, [this] { return Media ? Media->Player() : nullptr; }, Hooks.FindText);
    Media = std::make_unique<TMediaLoading>(PlayerContext(), [this](TEngineKind Kind) { return MakeEngine(Kind); },
                                            std::move(Hooks));
    Media->RegisterEntities();
    Viewing = std::make_unique<TViewingCommands>(*Entities, *Settings, [this] { return Media ? Media->Player() : nullptr; },
                                                 *OnScreen);
    Entities->SetEntity("Application.PowerOff", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppManager::DoPowerOff)));
    Entities->SetEntity("Application.OpenAddress",
                        std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppManager::DoOpenAddress)));
    Entities->SetEntity("Audio.Volume", std::make_unique<TBaseEntity>(0, Settings->ReadInteger("Audio.Volume"), 100,
                                                                      TEntityEvent(this, &TAppManager::DoVolume)));
    Entities->Invoke("Audio.Volume");
    Entities->SetEntity("Audio.VolumeUp", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppManager::DoVolumeStep)));
    Entities->SetEntity("Audio.VolumeDown", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppManager::DoVolumeStep)));
    Entities->SetEntity("Audio.Mute", std::make_unique<TBaseEntity>(0, Settings->ReadInteger("Audio.Mute"), 1,
                                                                    TEntityEvent(this, &TAppManager::DoMute)));
    Entities->SetEntity("Application.OnWheelForward", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppManager::DoWheel)));
    Entities->SetEntity("Application.OnWheelBackward", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppManager::DoWheel)));
    // Preferences a person changes in the Preferences window.
    Entities->SetEntity("Config.Window.Tray", std::make_unique<TBaseEntity>(0, Settings->ReadBool("Application.MinimizeToTray"), 1,
                                                                            TEntityEvent(this, &TAppManager::DoConfigToggle)));
    Entities->SetEntity("Config.Window.MultiInstance", std::make_unique<TBaseEntity>(0, Settings->ReadBool("Application.MultiInstance"), 1,
                                                                                     TEntityEvent(this, &TAppManager::DoConfigToggle)));
    Entities->SetEntity("Config.Language", std::make_unique<TStringEntity>(Settings->ReadString("Application.Language"),
                                                                           TEntityEvent(this, &TAppManager::DoConfigLanguage)));
    Commands = std::make_unique<TAppCommands>(*this);
    // Menu keys with no popup menu open go to the engine (a DVD's menu).
    UI->MenuKeyFallback = [this](const std::string& Key) {
        // Not while a file loads: its graph belongs to the loading thread.
        TPlayer* Player = Media ? Media->Player() : nullptr;
        return Player && !Player->FileName().empty() && Player->DoMenuKey(Key);
    };
}

std::unique_ptr<TPlayListDialogs> TAppManager::MakePlayListDialogs()
{
    return std::make_unique<TPlayListDialogsQt>(*SysHelper);
}

TPlayerContext TAppManager::PlayerContext()
{
    TPlayerContext Context;
    Context.Entities = Entities.get();
    Context.Settings = Settings.get();
    // A step the engine could not carry out while playing: shown once the
    // engine's call has returned, and not modal, so it neither runs inside
    // the engine nor holds up the playlist. It leads with a sentence.
    Context.ShowAlert = [this](const std::string& Text) {
        QObject* Owner = Timer ? static_cast<QObject*>(Timer.get()) : QCoreApplication::instance();
        QTimer::singleShot(0, Owner, [this, Text] {
            const std::optional<std::string> Sentence = UI ? UI->Language->Find("Play.StepFailed") : std::nullopt;
            ShowNotice(Sentence.value_or("The film could not do what was asked of it.") + "\n" + Text);
        });
    };
    Context.ProgramFolder = DataFolder();
    // Only a local file the main engine plays may follow without a gap.
    Context.NextFile = [this]() -> std::string {
        const int32_t Index = PlayList ? PlayList->NextIndex() : -1;
        if (Index < 0)
            return {};
        const std::string& File = PlayList->Entries[static_cast<size_t>(Index)].FileName;
        if (IsStreamAddress(File) || ChooseEngine(File) != TEngineKind::DirectShow || MissingLocalFile(File))
            return {};
        // A file left part-way starts where it was left: an ordinary load.
        if (Resume)
            if (const std::optional<TResumeKey> Key = ResumeKeyOf(File); Key && Resume->Store().Find(Key->Path, Key->Size))
                return {};
        return File;
    };
    Context.PlayedOn = [this](const std::string& File) {
        // The file before played to its end; the next one starts from its top.
        if (Resume) {
            Resume->Ended();
            if (TPlayer* Player = Media ? Media->Player() : nullptr)
                Resume->Started(*Player);
        }
        if (PlayList)
            PlayList->PlayedOn(File);
    };
    return Context;
}

std::unique_ptr<TPlayer> TAppManager::MakeEngine(TEngineKind Kind)
{
    // The engine before may have been the movie library's, whose output
    // puts Xlib's fatal error handler back as it closes.
    KeepXErrorsLogged();
    if (Kind == TEngineKind::DVD)
        return std::make_unique<TPlayerDVD>(PlayerContext());
    // QuickTime movies play through the movie library where it can be
    // loaded and through the main engine where it cannot.
    if (Kind == TEngineKind::QuickTime) {
        // Loaded once here; the movie's load then finds it loaded.
        auto Movies = std::make_unique<TPlayerQT>(PlayerContext());
        if (!MovieOutputs)
            MovieOutputs = std::make_shared<TMovieOutputs>();
        Movies->Outputs = MovieOutputs;
        if (Movies->LoadLibrary()) {
            LogWrite("TAppManager.MakeEngine=TPlayerQT");
            return Movies;
        }
        LogWrite("TAppManager.MakeEngine=TPlayerDS (the movie library cannot be loaded)");
    }
    return std::make_unique<TPlayerDS>(PlayerContext());
}

void TAppManager::UnregisterEntities()
{
    // The desktop stops seeing the player before its names go.
    Mpris.reset();
    if (UI)
        UI->MenuKeyFallback = nullptr;
    Commands.reset();
    Viewing.reset();
    OnScreen.reset();
    // The engine goes first: it lets go of the video window and the audio
    // entities while they still exist.
    if (Media) {
        Media->UnregisterEntities();
        Media.reset();
        KeepXErrorsLogged();
    }
    // After the engine: closing it kept where the film was left.
    if (Resume) {
        Resume->Save();
        Resume.reset();
    }
    Entities->DeleteEntity("Config.Language");
    Entities->DeleteEntity("Config.Window.MultiInstance");
    Entities->DeleteEntity("Config.Window.Tray");
    Entities->DeleteEntity("Application.Build");
    Entities->DeleteEntity("Application.PowerOff");
    Entities->DeleteEntity("Application.OpenAddress");
    Settings->WriteInteger("Audio.Volume", static_cast<int32_t>(Entities->GetValue("Audio.Volume")));
    Entities->DeleteEntity("Audio.Volume");
    Entities->DeleteEntity("Audio.VolumeUp");
    Entities->DeleteEntity("Audio.VolumeDown");
    Settings->WriteInteger("Audio.Mute", static_cast<int32_t>(Entities->GetValue("Audio.Mute")));
    Entities->DeleteEntity("Audio.Mute");
    Entities->DeleteEntity("Application.OnWheelForward");
    Entities->DeleteEntity("Application.OnWheelBackward");
    if (VideoWindow) {
        Entities->SetEntity(TVideoWindow::EntityName, static_cast<TEntity*>(nullptr));
        VideoWindow.reset();
    }
    if (PlayList) {
        Entities->SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
        SaveLastRun(*PlayList, LastRunPlayListPath());
        PlayList.reset();
    }
    ScreenSaver.reset();
    Reporter.reset();
    PlayListReader.reset();
    PlayListDialogs.reset();
    Integrator.reset();
    if (Mixer)
        Mixer->RestoreVolumes();
    Mixer.reset();
    TAppCore::UnregisterEntities();
}

void TAppManager::DoPowerOff(TEntityHolder*)
{
    // It sits right above Exit in the menu: never without asking.
    if (!Confirm("Switch the computer off now?", "Switch off"))
        return;
    // A refusal leaves the player as it was, and the user knows why.
    if (const std::optional<std::string> Refused = PowerOffMachine()) {
        ShowAlert("The computer was not switched off: " + *Refused);
        return;
    }
    Entities->Execute("Application.Exit");
}

std::string TAppManager::AskAddress()
{
    TAddressDialogTexts Texts;
    Texts.Caption = Translate("Text.OpenAddress");
    Texts.Prompt = Translate("Text.OpenAddressPrompt");
    Texts.Refused = Translate("Text.OpenAddressRefused");
    // An address just copied is most likely the one to open.
    const std::string Copied = QGuiApplication::clipboard()->text().trimmed().toStdString();
    return AskStreamAddress(Texts, IsStreamAddress(Copied) ? Copied : std::string());
}

void TAppManager::DoOpenAddress(TEntityHolder*)
{
    const std::string Address = AskAddress();
    if (Address.empty())
        return;
    LogWrite("TAppManager.OpenAddress(" + Address + ")");
    // Added to the list and played, as a file the desktop opens; the list
    // the user made stays.
    Entities->Execute("PlayList.PlayFile(" + Address + ")");
}

std::optional<std::string> TAppManager::PowerOffMachine()
{
    return SysHelper->PowerOff();
}

void TAppManager::HandOver(std::vector<std::string> Handed)
{
    Params = std::move(Handed);
    ProcessCommandLine();
    const bool AnyFile = std::any_of(Params.begin(), Params.end(),
                                     [](const std::string& Param) { return !Param.empty() && !IsSwitch(Param); });
    if (!AnyFile && UI) {
        UI->Restore();
        UI->ShowWindowById("Main");
    }
}

void TAppManager::RestoreMainWindowPlace()
{
    // "left,top,width,height" of the last run.
    const std::string Text = Settings->ReadString("Application.MainWindow");
    int Left = 0, Top = 0, Width = 0, Height = 0;
    if (std::sscanf(Text.c_str(), "%d,%d,%d,%d", &Left, &Top, &Width, &Height) != 4)
        return;
    std::optional<QSize> Size;
    if (Width > 0 && Height > 0)
        Size = QSize(Width, Height);
    UI->PlaceMainWindow(QPoint(Left, Top), Size);
}

void TAppManager::RememberMainWindowPlace()
{
    std::optional<QRect> Main = UI ? UI->MainGeometry() : std::nullopt;
    if (!Main)
        return;
    // Full screen is no place to open in next time: where the window stood
    // before it, and all of it on a screen.
    if (const std::optional<QRect> Windowed = VideoWindow ? VideoWindow->WindowedGeometry() : std::nullopt)
        Main = Windowed;
    const QRect Place = PlaceOnScreens(*Main, TUIManager::WorkAreas());
    Settings->WriteString("Application.MainWindow", std::to_string(Place.x()) + "," + std::to_string(Place.y()) + "," +
                                                        std::to_string(Place.width()) + "," +
                                                        std::to_string(Place.height()));
}

void TAppManager::DoVolume(TEntityHolder*)
{
    const int64_t Volume = Entities->GetValue("Audio.Volume");
    Entities->SetValue("Audio.Volume", Volume);
    if (Settings->ReadBool("Sound.VolumeMaster"))
        Mixer->SetMasterVolume(static_cast<int>(Volume));
    if (Settings->ReadBool("Sound.VolumeWave"))
        Mixer->SetWaveVolume(static_cast<int>(Volume));
}

void TAppManager::DoVolumeStep(TEntityHolder* Sender)
{
    const int64_t Step = Sender->Name == "Audio.VolumeUp" ? 5 : -5;
    Entities->SetValue("Audio.Volume", std::clamp<int64_t>(Entities->GetValue("Audio.Volume") + Step, 0, 100));
    Entities->Invoke("Audio.Volume");
}

void TAppManager::DoMute(TEntityHolder*)
{
    Entities->SetValue("Audio.Mute", 1 - Entities->GetValue("Audio.Mute"));
}

void TAppManager::DoWheel(TEntityHolder* Sender)
{
    Entities->Execute(Sender->Name == "Application.OnWheelForward" ? "Audio.VolumeUp" : "Audio.VolumeDown");
}

void TAppManager::DoConfigToggle(TEntityHolder* Sender)
{
    const int64_t Value = 1 - Entities->GetValue(Sender->Name);
    const bool Tray = Sender->Name == "Config.Window.Tray";
    Settings->WriteString(Tray ? "Application.MinimizeToTray" : "Application.MultiInstance", Value ? "1" : "0");
    if (Tray)
        UI->SetTrayIcon(Value != 0);
    Entities->SetValue(Sender->Name, Value);
}

void TAppManager::DoConfigLanguage(TEntityHolder* Sender)
{
    const std::string Language = Entities->GetText(Sender->Name);
    if (Language.empty())
        return;
    Settings->WriteString("Application.Language", Language);
    SetLanguage();
    Entities->Notify(Sender->Name);
}

bool TAppManager::DoCreateMessenger()
{
    LogWrite("+TAppManager.DoCreateMessenger");
    CoreWindow = std::make_unique<TCoreWindow>(GetAppName(), StartTime,
                                               [this](std::vector<std::string> Handed) { HandOver(std::move(Handed)); });
    CoreWindow->ClassName = CoreWindowClass;
    Mutex = std::make_unique<TInstanceLock>(MutexName);
    if (!Mutex->Owned() && !Mutex->HeldElsewhere()) {
        // Without a folder of its own nobody can be found or find us: this
        // start plays its files itself.
        Warn("no private folder for the single-instance lock (" + Mutex->Error() + "); running on its own");
    } else if (Mutex->HeldElsewhere() && !HasParam("/NEW") && !Settings->ReadBool("Application.MultiInstance")) {
        std::error_code Error;
        const std::string WorkFolder = std::filesystem::current_path(Error).string();
        const TSendResult Sent = CoreWindow->SendParams(
            StartTime, ProgramFolder(), JoinCommandLine(ExecutablePath(), AbsoluteFileParams(Params, WorkFolder)));
        if (Sent == TSendResult::Delivered) {
            Mutex.reset();
            CoreWindow.reset();
            LogSettle(false);
            LogWrite("-TAppManager.DoCreateMessenger(SecondCopy)");
            return false;
        }
        // The files are never dropped: the player that held the lock may
        // have ended meanwhile (this start then takes its place), or it
        // does not answer (this start plays beside it).
        const bool TookOver = Mutex->TryAgain();
        Warn(std::string(Sent == TSendResult::NobodyListens ? "the running player could not be reached"
                                                            : "the running player did not answer") +
             (TookOver ? "; this start takes its place" : "; playing here on its own"));
        LogSettle(TookOver);
        LogWrite(TookOver ? "-TAppManager.DoCreateMessenger(TookOver)" : "-TAppManager.DoCreateMessenger(OnItsOwn)");
        return true;
    }
    // Only the instance that holds the lock owns the trace log; one started
    // with "/NEW" beside it adds its records to the running one's.
    LogSettle(Mutex->Owned());
    LogWrite("-TAppManager.DoCreateMessenger");
    return true;
}

void TAppManager::Warn(const std::string& Text)
{
    LogWrite("TAppManager.Warn: " + Text);
    std::fprintf(stderr, "valmora: %s\n", Text.c_str());
}

void TAppManager::RemoveStaleSaves()
{
    // A save killed between writing and renaming leaves its temporary file;
    // a minute is far longer than any save takes.
    const std::string PlayListPath = LastRunPlayListPath();
    for (const std::string& Path :
         {UserSettingsPath(), PlayListPath, LastRunBookmarksPath(PlayListPath), ResumeStorePath()})
        for (const std::string& Removed : RemoveStaleTemporaries(Path, std::chrono::seconds(60)))
            LogWrite("TAppManager.RemoveStaleSaves: " + Removed);
}

void TAppManager::ReleaseMessenger()
{
    Mutex.reset();
    CoreWindow.reset();
}

void TAppManager::SetLanguage()
{
    const std::string Name = Settings->ReadString("Application.Language");
    LogWrite("+TAppCore.SetLanguage(" + Name + ")");
    LoadLanguage("LangEn");
    std::string Upper = Name;
    for (char& C : Upper)
        C = static_cast<char>(C >= 'a' && C <= 'z' ? C - 32 : C);
    if (Upper == "RUSSIAN" || Name.empty()) {
        auto Russian = OpenResource("LangRu");
        UI->Language->LoadFromStream(Russian.get());
    } else if (Upper != "ENGLISH" && Name.find('/') == std::string::npos) {
        // A missing or unreadable file leaves English in force.
        if (auto File = TFileStream::Open(DataFolder() + "Langs/" + Name + ".txt", TFileMode::Read))
            UI->Language->LoadFromStream(File.get());
    }
    // Everything on screen that came from the table follows at once.
    UI->LanguageChanged();
    TranslateSkinSelector();
    LogWrite("-TAppCore.SetLanguage");
}

void TAppManager::ProcessCommandLine()
{
    const bool Replace = !HasParam("/ADD");
    std::vector<std::string> Files;
    for (const std::string& Param : Params)
        if (!IsSwitch(Param) && !Param.empty())
            Files.push_back(Param);
    if (Files.empty() || !PlayList)
        return;
    if (!Replace) {
        for (const std::string& File : Files)
            PlayList->AddByType(File);
    } else if (PlayList->ReplaceWith(Files)) {
        Entities->PushToQueue("PlayList.Load(Next)");
    }
}

void TAppManager::Run()
{
    LogWrite("+TAppCore.Run");
    LoadSettings();
    if (DoCreateMessenger()) {
        if (Mutex && Mutex->Owned())
            RemoveStaleSaves();
        // From here on a termination signal ends the player through its
        // normal shutdown, even one that comes before the loop runs.
        CatchTerminationSignals();
        CreateUI();
        LoadResources();
        SetLanguage();
        RegisterEntities();
        // Only the running player is published; tests and the skin check
        // register the same names without appearing on the desktop's bus.
        Mpris = std::make_unique<TMprisService>(*Entities);
        if (!SkinDevFolder.empty()) {
            SkinDev = std::make_unique<TSkinDev>(*this, SkinDevFolder, std::cout);
            SkinDev->Apply();
            SkinDev->Watch();
        }
        RestoreMainWindowPlace();
        UI->ShowWindowById(HasParam("/MENU") ? "Menu" : HasParam("/INFO") ? "Info" : "Main");
        LogWrite("=== Application has been shown");
        // The media framework reads its plugin registry once; done after the
        // first paint, so starting without a file never waits for it.
        QTimer::singleShot(300, [] { TGraphHelper::InitFramework(); });
        ProcessCommandLine();
        // Only the instance that holds the lock takes hand-overs; one
        // started with "/NEW" beside it runs on its own.
        if (Mutex && Mutex->Owned() && CoreWindow && !CoreWindow->CreateWnd())
            Warn("hand-overs cannot be received; later starts play on their own");
        RunLoop();
        SkinDev.reset();
        RememberMainWindowPlace();
        Mutex.reset();
        if (CoreWindow)
            CoreWindow->DestroyWnd();
        UnregisterEntities();
        DestroyUI();
        ReleaseMessenger();
        SaveSettings();
        ReleaseTerminationSignals();
    }
    LogWrite("-TAppCore.Run");
}
