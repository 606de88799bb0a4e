// A playlist with its registry, settings and scripted dialogs, and a count of
// the notifications the skin's playlist control would receive.
#pragma once

#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "Settings.h"

#include "../core/TestFiles.h"

#include <gtest/gtest.h>

// Stands in for the open and folder dialogs. Each call records its arguments and bumps its
// counter, then answers with Files or Folder as the test set them.
class TScriptedDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string& Title, const std::string& Filter,
                                       const std::string& InitialDir) override
    {
        LastTitle = Title;
        LastFilter = Filter;
        LastInitial = InitialDir;
        ++Opened;
        return Files;
    }
    std::string BrowseForFolder(const std::string& Initial) override
    {
        LastInitial = Initial;
        ++Browsed;
        return Folder;
    }

    std::vector<std::string> Files;  // what the open dialog answers
    std::string Folder;              // what the folder browser answers
    std::string LastTitle, LastFilter, LastInitial;
    int Opened = 0;
    int Browsed = 0;
};

class PlayListTest : public ::testing::Test {
protected:
    // Registers the playlist as the entity and subscribes Count to it. Notified is zeroed last, so
    // counts start with the test's own actions.
    PlayListTest()
    {
        Integrator.ResetLists();
        Entities.SetEntity(TPlayList::EntityName, &PlayList);
        Entities.Subscribe(TPlayList::EntityName, TEntityEvent(this, &PlayListTest::Count));
        Notified = 0;
    }
    // The registration is cleared in the body, which runs before any member, the playlist
    // included, is destroyed.
    ~PlayListTest() override { Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr)); }

    void Count(TEntityHolder*) { ++Notified; }

    // Entries named by absolute paths, so no test depends on the current folder.
    void Fill(std::initializer_list<const char*> Paths)
    {
        for (const char* Path : Paths)
            PlayList.AddFile(Path);
        // Zeroed so that only what follows the filling is counted.
        Notified = 0;
    }
    std::vector<std::string> FileNames() const
    {
        std::vector<std::string> Names;
        for (const TEntry& Entry : PlayList.Entries)
            Names.push_back(Entry.FileName);
        return Names;
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> Names;
        for (const TEntry& Entry : PlayList.Entries)
            Names.push_back(Entry.Title);
        return Names;
    }
    std::vector<std::string> Queue()
    {
        std::vector<std::string> Links;
        // Pops until an empty link comes back, which ends the queue.
        for (std::string Link = Entities.PopFromQueue(); !Link.empty(); Link = Entities.PopFromQueue())
            Links.push_back(Link);
        return Links;
    }

    // Members are built in declaration order: Settings comes before Integrator, and PlayList comes
    // after every member it is given.
    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator{Settings};
    TScriptedDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList{Entities, Settings, Integrator, Dialogs, Reader};
    int Notified = 0;
};
