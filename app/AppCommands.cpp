/*
 * Registers playlist and window commands with the application's entity manager and handles them.
 * Each handler is bound to a named entity at construction, and the entities are removed in reverse
 * order on destruction. The three alias entities forward to their target command by executing it.
 * "Window.Show" reads its own text to pick a window: it opens skin windows, toggles the playlist
 * panel or builds a dialog listing the player's graph elements. The playlist handlers save the
 * list, add a bookmark at the seek position, pop up a menu of the current entry's bookmarks or
 * start a quick search. The class holds only the bookmarks menu and the graph dialog, and each new
 * one replaces the previous one.
 */
#include "AppCommands.h"

#include "AppManager.h"
#include "GraphElements.h"
#include "MultiLog.h"
#include "Paths.h"
#include "PList.h"
#include "PListFormats.h"
#include "PListView.h"
#include "PlayerDS.h"
#include "SkinWnd.h"
#include "TextUtils.h"
#include "UIManager.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The playlist control of a window. Skinned controls carry no meta-object
// of their own, so they are found by their real type.
TSkinPlayList* PlayListControl(QWidget* Window)
{
    // The first match in findChildren's order wins; null when the window holds no playlist
    // control.
    for (QWidget* Child : Window->findChildren<QWidget*>())
        if (auto* View = dynamic_cast<TSkinPlayList*>(Child))
            return View;
    return nullptr;
}

// The old names of three commands, as the key map's System section and
// older skins spell them.
const std::pair<const char*, const char*> Aliases[] = {
    {"Application.OpenPausePlay", "Application.OpenPlayPause"},
    {"Application.Minimize", "GUI.Minimize"},
    {"Application.StayOnTop", "GUI.StayOnTop"},
};

// The constructor registers these by index and the destructor walks them backwards, so this order
// fixes both registration and removal.
const char* const CommandNames[] = {"Playlist.SaveAs", "Playlist.SetBookmark", "Playlist.Bookmarks",
                                    "Playlist.QuickSearch"};

}  // namespace

// Three description and pattern pairs separated by '|'; DoSaveAs takes the dialog's 1-based filter
// index straight as a TPlayListFormat value.
const char* const PlayListSaveFilter = "M3U playlist (*.m3u)|*.m3u|PLS playlist (*.pls)|*.pls|Valmora playlist with bookmarks (*.rzk)|*.rzk";

std::vector<std::string> BookmarkMenuTexts(const std::vector<TBookMark>& Bookmarks)
{
    std::vector<std::string> Texts;
    for (const TBookMark& Mark : Bookmarks)
        Texts.push_back(Mark.Name + "\t" + FormatTime(Mark.Time));
    return Texts;
}

// All three aliases share DoAlias, which tells them apart by the sender's name; Window.Show is a
// string entity because its handler reads the text it was set to.
TAppCommands::TAppCommands(TAppManager& App) : FApp(App)
{
    TEntityManager& E = *FApp.Entities;
    for (const auto& [Alias, Target] : Aliases)
        E.SetEntity(Alias, std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCommands::DoAlias)));
    E.SetEntity("Window.Show", std::make_unique<TStringEntity>("", TEntityEvent(this, &TAppCommands::DoWindowShow)));
    E.SetEntity(CommandNames[0], std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCommands::DoSaveAs)));
    E.SetEntity(CommandNames[1], std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCommands::DoSetBookmark)));
    E.SetEntity(CommandNames[2], std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCommands::DoBookmarks)));
    E.SetEntity(CommandNames[3], std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TAppCommands::DoQuickSearch)));
}

// The graph dialog and the bookmarks menu go first because their lambdas capture this; the
// entities are then removed in reverse order of registration.
TAppCommands::~TAppCommands()
{
    delete FGraphWindow.data();
    FBookmarks.reset();
    TEntityManager& E = *FApp.Entities;
    for (auto It = std::rbegin(CommandNames); It != std::rend(CommandNames); ++It)
        E.DeleteEntity(*It);
    E.DeleteEntity("Window.Show");
    for (const auto& [Alias, Target] : Aliases)
        E.DeleteEntity(Alias);
}

// The sender's name is compared with SameText against the alias table; a name not in the table
// does nothing.
void TAppCommands::DoAlias(TEntityHolder* Sender)
{
    for (const auto& [Alias, Target] : Aliases)
        if (SameText(Sender->Name, Alias)) {
            FApp.Entities->Execute(Target);
            return;
        }
}

void TAppCommands::DoWindowShow(TEntityHolder* Sender)
{
    // The entity's current text selects the window, and an unknown text does nothing;
    // MediaSettings opens two windows.
    const std::string Which = FApp.Entities->GetText(Sender->Name);
    if (SameText(Which, "Info"))
        FApp.UI->ShowWindowById("Info");
    else if (SameText(Which, "PlayList"))
        TogglePlayListPanel();
    else if (SameText(Which, "MediaSettings")) {
        FApp.UI->ShowWindowById("AudioProps");
        FApp.UI->ShowWindowById("VideoProps");
    } else if (SameText(Which, "DSFilters"))
        ShowGraphWindow();
    else if (SameText(Which, "OSD"))
        FApp.UI->ShowWindowById("OSD");
}

void TAppCommands::TogglePlayListPanel()
{
    // Does nothing without a Main window, or when it holds neither a panel nor a playlist control;
    // visibility is flipped from IsShown.
    TSkinWindow* Main = FApp.UI->GetWindow("Main");
    if (!Main)
        return;
    // The skin's playlist panel, else the playlist control itself.
    TVodaControl* Panel = Main->FindControl("PLPanel");
    if (!Panel)
        Panel = PlayListControl(Main);
    if (Panel)
        Panel->setVisible(!Panel->IsShown());
}

void TAppCommands::ShowGraphWindow()
{
    // Only a TPlayerDS player with a non-empty file name is described; any other player, or none,
    // gives an empty table and a notice.
    auto* Engine = FApp.Media ? dynamic_cast<TPlayerDS*>(FApp.Media->Player()) : nullptr;
    // Any previous dialog is deleted first; the QPointer is null once WA_DeleteOnClose has
    // destroyed a closed dialog, so the delete is then a no-op.
    delete FGraphWindow.data();
    auto* Window = new QDialog;
    Window->setAttribute(Qt::WA_DeleteOnClose);
    Window->setWindowTitle(QString::fromStdString(FApp.Translate("Window.Show(DSFilters)")));
    auto* Layout = new QVBoxLayout(Window);
    const std::vector<TGraphElementInfo> Rows =
        Engine && !Engine->FileName().empty() ? DescribeGraphElements(Engine->Graph()) : std::vector<TGraphElementInfo>();
    if (Rows.empty())
        Layout->addWidget(new QLabel(QStringLiteral("Nothing is playing."), Window));
    // The table is built even with zero rows, below the notice label.
    auto* Table = new QTableWidget(static_cast<int>(Rows.size()), 3, Window);
    Table->setObjectName(QStringLiteral("Elements"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Element"), QStringLiteral("Kind"), QString()});
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int Row = 0; Row < static_cast<int>(Rows.size()); ++Row) {
        const TGraphElementInfo& Info = Rows[static_cast<size_t>(Row)];
        Table->setItem(Row, 0, new QTableWidgetItem(QString::fromStdString(Info.Name)));
        Table->setItem(Row, 1, new QTableWidgetItem(QString::fromStdString(Info.Factory)));
        auto* Button = new QPushButton(QStringLiteral("Properties..."), Table);
        // Looked up again when pressed: the file may have changed meanwhile.
        QObject::connect(Button, &QPushButton::clicked, Button, [this, Name = Info.Name] {
            auto* Now = FApp.Media ? dynamic_cast<TPlayerDS*>(FApp.Media->Player()) : nullptr;
            // A file still loading has a graph only its loading thread may touch.
            if (!Now || Now->FileName().empty() || !ShowGraphElementSettings(Now->Graph(), Name))
                LogWrite("TAppCommands: element " + Name + " is no longer in the graph");
        });
        Table->setCellWidget(Row, 2, Button);
    }
    Table->resizeColumnsToContents();
    Layout->addWidget(Table);
    Window->resize(480, 360);
    // Stored so GraphWindow() reports it; the QPointer clears itself when the user closes the
    // dialog.
    FGraphWindow = Window;
    Window->show();
    Window->raise();
}

// Returns -1 when there is no playlist or Current lies outside 0..Count()-1, so callers can index
// Entries after a single < 0 check.
int TAppCommands::CurrentEntry() const
{
    const TPlayList* List = FApp.PlayList.get();
    if (!List || List->Current < 0 || List->Current >= List->Count())
        return -1;
    return List->Current;
}

void TAppCommands::DoSaveAs(TEntityHolder*)
{
    TPlayList* List = FApp.PlayList.get();
    if (!List || !FApp.PlayListDialogs)
        return;
    // FilterIndex starts at 1 (M3U) and is handed to SaveFile as a variable; its value afterwards
    // picks the format.
    int FilterIndex = 1;
    const std::string Chosen = FApp.PlayListDialogs->SaveFile("Save playlist as...", PlayListSaveFilter,
                                                              FApp.Settings->ReadString("PlayList.ListDir"), FilterIndex);
    if (Chosen.empty())
        return;
    // Clamped to 1..3 so any index maps to M3U, PLS or RZK; e.g. 0 becomes M3U and 5 becomes RZK.
    const auto Wanted = static_cast<TPlayListFormat>(std::clamp(FilterIndex, 1, 3));
    const std::string Path = PlayListSavePath(Chosen, Wanted);
    std::string Error;
    if (!SavePlayListAs(*List, Path, &Error)) {
        FApp.ShowAlert("The playlist could not be saved to \"" + Path + "\": " + Error);
        return;
    }
    // The folder is remembered only after a successful save, so a failed save keeps the previous
    // starting folder.
    FApp.Settings->WriteString("PlayList.ListDir", ExtractFilePath(Path));
}

void TAppCommands::DoSetBookmark(TEntityHolder*)
{
    // Needs a valid current entry and a registered Player.Seek entity; the seek value becomes the
    // bookmark's time, and its formatted text becomes its name.
    const int Index = CurrentEntry();
    // Only while a file plays: the position belongs to the current entry.
    if (Index < 0 || !FApp.Entities->GetHolder("Player.Seek")->Entity)
        return;
    TBookMark Mark;
    Mark.Time = FApp.Entities->GetValue("Player.Seek");
    Mark.Name = FormatTime(Mark.Time);
    TEntry& Entry = FApp.PlayList->Entries[static_cast<size_t>(Index)];
    // A bookmark at exactly the same time is not added twice, and in that case Changed is not
    // called either.
    for (const TBookMark& Old : Entry.Bookmarks)
        if (Old.Time == Mark.Time)
            return;
    FApp.PlayList->AddBookmark(Entry, Mark);
    FApp.PlayList->Changed();
}

void TAppCommands::DoBookmarks(TEntityHolder*)
{
    const int Index = CurrentEntry();
    // The previous menu is destroyed first, so a call with no entry or no bookmarks leaves no menu
    // open and BookmarksMenu() null.
    FBookmarks.reset();
    if (Index < 0)
        return;
    const TBookmarks Marks = FApp.PlayList->Entries[static_cast<size_t>(Index)].Bookmarks;
    if (Marks.empty())
        return;
    FBookmarks = std::make_unique<QMenu>();
    const std::vector<std::string> Texts = BookmarkMenuTexts(Marks);
    for (size_t I = 0; I < Marks.size(); ++I) {
        QAction* Action = FBookmarks->addAction(QString::fromStdString(Texts[I]));
        const int64_t Time = Marks[I].Time;
        // Each action captures its own time, and the menu is the context, so the connections die
        // with it. Player.Seek is checked again on trigger because it may have gone while the menu
        // was open.
        QObject::connect(Action, &QAction::triggered, FBookmarks.get(), [this, Time] {
            // As the seek slider does it: the value, then its handler.
            if (!FApp.Entities->GetHolder("Player.Seek")->Entity)
                return;
            FApp.Entities->SetValue("Player.Seek", Time);
            FApp.Entities->Invoke("Player.Seek");
        });
    }
    // Over the picture, where the keyboard user looks, also in full screen.
    FBookmarks->popup(FApp.UI->MenuPlaceOverVideo(FBookmarks->sizeHint()));
    // The first row is highlighted so Enter picks it straight away.
    if (!FBookmarks->actions().isEmpty())
        FBookmarks->setActiveAction(FBookmarks->actions().front());
}

void TAppCommands::DoQuickSearch(TEntityHolder*)
{
    // Needs a Main window that holds a playlist control.
    TSkinWindow* Main = FApp.UI->GetWindow("Main");
    TSkinPlayList* View = Main ? PlayListControl(Main) : nullptr;
    if (!View)
        return;
    // The list must be in sight to be searched.
    if (!View->isVisible()) {
        // A hidden PLPanel is shown; otherwise, when there is no panel or the panel is already
        // shown, the control itself is made visible.
        if (TVodaControl* Panel = Main->FindControl("PLPanel"); Panel && !Panel->IsShown())
            Panel->setVisible(true);
        else
            View->setVisible(true);
    }
    View->StartQuickSearch();
}
