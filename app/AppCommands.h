// The commands the default key map, the built-in skin and menus use beside
// the application's own: the old spellings of three commands, the windows
// "Window.Show" opens, and the playlist's save, bookmarks and quick search.
// Registered after the application manager's objects exist and removed
// before they go; everything is reached through the application object.
#pragma once

#include "Entities.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class TAppManager;
struct TBookMark;

// The filter of the playlist save dialog, in the order of TPlayListFormat
// after None: M3U, PLS, RZK.
extern const char* const PlayListSaveFilter;

// The rows of the bookmarks menu: "name" followed by a tab and the time.
std::vector<std::string> BookmarkMenuTexts(const std::vector<TBookMark>& Bookmarks);

class TAppCommands {
public:
    explicit TAppCommands(TAppManager& App);
    ~TAppCommands();
    TAppCommands(const TAppCommands&) = delete;
    TAppCommands& operator=(const TAppCommands&) = delete;

    // The bookmarks menu while it is open, else null.
    QMenu* BookmarksMenu() const { return FBookmarks.get(); }
    // The graph's elements window while it exists, else null.
    QDialog* GraphWindow() const { return FGraphWindow.data(); }

private:
    void DoAlias(TEntityHolder* Sender);
    void DoWindowShow(TEntityHolder* Sender);
    void DoSaveAs(TEntityHolder* Sender);
    void DoSetBookmark(TEntityHolder* Sender);
    void DoBookmarks(TEntityHolder* Sender);
    void DoQuickSearch(TEntityHolder* Sender);

    void TogglePlayListPanel();
    void ShowGraphWindow();
    // The entry being played, when a file is loaded.
    int CurrentEntry() const;

    TAppManager& FApp;
    std::unique_ptr<QMenu> FBookmarks;
    QPointer<QDialog> FGraphWindow;
};
