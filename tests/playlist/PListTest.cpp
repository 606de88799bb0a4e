/*
 * Exercises the playlist entity through the fixture's entity manager. Most cases run text links
 * such as "PlayList.Load(Next)" through Execute, then check the entries, the Current and Selected
 * indices, the fixture's Notified count and the commands read back from Queue(). Dialog stubs are
 * primed through fields such as Files and Folder and report what they were given through fields
 * such as LastTitle and LastInitial. Settings holds the remembered media folder. Folder cases
 * create real files under a temporary folder, so their checks strip that folder's prefix before
 * comparing names. The list and counters carry over between steps within a test, so each
 * table-driven case resets what it depends on.
 */
#include "PListFixture.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Checks both halves of the command lifetime. Each command is registered under its exact name with
// the expected entity kind. A second manager loses every one of them, and the playlist's own
// entity too, once the TPlayList that filled it is destroyed.
TEST_F(PlayListTest, RegistersItsCommandsAndRemovesThem)
{
    struct TCase {
        const char* Name;
        bool Value;  // value entity, else text entity
    } const Cases[] = {
        {"PlayList.OpenFiles", true}, {"PlayList.Load", false},   {"PlayList.LoadFile", false},
        {"PlayList.Add", false},      {"PlayList.Remove", false}, {"PlayList.Move", false},
        {"PlayList.Sort", false},     {"PlayList.Report", false}, {"PlayList.Repeat", true},
        {"PlayList.Order", false},    {"PlayList.PlayFile", false},
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        // Registered in this order: the holders were made in it.
        EXPECT_EQ(Entities.Holders()[I]->Name, Cases[I].Name);
        // ASSERT_NE ends the whole test on a missing entity, so the dynamic_cast below never runs
        // on null.
        TEntity* Entity = Entities.GetHolder(Cases[I].Name)->Entity;
        ASSERT_NE(Entity, nullptr) << Cases[I].Name;
        // dynamic_cast yields non-null only for TBaseEntity and its subclasses, so comparing that
        // with Value separates the two kinds.
        EXPECT_EQ(dynamic_cast<TBaseEntity*>(Entity) != nullptr, Cases[I].Value) << Cases[I].Name;
    }
    // Repeat is bounded to 0..1, which makes it an on/off switch.
    auto* Repeat = dynamic_cast<TBaseEntity*>(Entities.GetHolder("PlayList.Repeat")->Entity);
    EXPECT_EQ(Repeat->Min, 0);
    EXPECT_EQ(Repeat->Max, 1);

    // A separate manager, settings and integrator keep this check apart from the fixture's
    // PlayList, which stays registered in Entities.
    TEntityManager Other;
    TAdvancedINIFile OtherSettings;
    TWINtegrator OtherIntegrator(OtherSettings);
    {
        // Built inside a block so its destructor runs at the closing brace, before the checks
        // below.
        TPlayList Temporary(Other, OtherSettings, OtherIntegrator, Dialogs, Reader);
        Other.SetEntity(TPlayList::EntityName, &Temporary);  // left attached on purpose
    }
    // The holders outlive the playlist (GetHolder still returns them), but each Entity must be
    // null so no later command reaches the destroyed object.
    for (const TCase& Case : Cases)
        EXPECT_EQ(Other.GetHolder(Case.Name)->Entity, nullptr) << Case.Name;
    EXPECT_EQ(Other.GetHolder(TPlayList::EntityName)->Entity, nullptr);
}

// Clear notifies even when the list is already empty, and resets both indices to -1. A later Next
// from -1 then lands on 0.
TEST_F(PlayListTest, ClearNotifiesEvenWhenEmptyAndNextStartsAtTheTop)
{
    PlayList.Clear();
    EXPECT_EQ(Notified, 1);
    Fill({"/m/a.avi", "/m/b.avi"});
    PlayList.Current = 1;
    PlayList.Selected = 1;
    PlayList.Clear();
    EXPECT_EQ(PlayList.Current, -1);
    EXPECT_EQ(PlayList.Selected, -1);
    Fill({"/m/c.avi"});
    // With Current at -1, Next gives 0, the top of the list, not 1.
    Entities.Execute("PlayList.Load(Next)");
    EXPECT_EQ(PlayList.Current, 0);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
}

TEST_F(PlayListTest, LoadSelectedOutOfRangeLoadsTheFirstEntry)
{
    Fill({"/m/a.avi", "/m/b.avi", "/m/c.avi"});
    // Current is reset to 1 each round, so a result of 0 shows the fallback rather than a leftover
    // index. With three entries, -1, 3 (one past the end) and 100 all fall back to 0, while 2 is
    // valid and loads as is.
    for (const int32_t Selected : {-1, 3, 100, 2}) {
        PlayList.Current = 1;
        PlayList.Selected = Selected;
        Notified = 0;
        Entities.Execute("PlayList.Load(selected)");
        EXPECT_EQ(PlayList.Current, Selected == 2 ? 2 : 0) << Selected;
        EXPECT_EQ(Notified, 1);
        EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
    }
}

TEST_F(PlayListTest, LoadingFromAnEmptyListAsksForFiles)
{
    for (const char* Link : {"PlayList.Load(Selected)", "PlayList.Load(Next)", "PlayList.Load(Prev)"}) {
        Entities.Execute(Link);
        EXPECT_EQ(PlayList.Current, -1);
    }
    // Next and Prev do nothing on an empty list; Selected queues the dialog.
    EXPECT_EQ(Queue(), std::vector<std::string>{"PlayList.OpenFiles"});
    // An unrecognised argument neither loads an entry nor asks for files.
    Entities.Execute("PlayList.Load(Other)");
    EXPECT_TRUE(Queue().empty());
}

TEST_F(PlayListTest, NextAndPrevStopAtTheEndsUnlessRepeatIsOn)
{
    // Worked rows: with three entries, Next from 2 wraps to 0 only with Repeat on, and Prev from 0
    // goes to 2 with Repeat on. A lone entry repeats itself only with Repeat on. Prev from -1
    // loads nothing.
    struct TCase {
        const char* Link;
        int32_t Count;
        int32_t Current;
        bool Repeat;
        int32_t Expected;  // -2: nothing loaded
    } const Cases[] = {
        {"PlayList.Load(Next)", 1, 0, false, -2}, {"PlayList.Load(Next)", 1, 0, true, 0},
        {"PlayList.Load(Next)", 3, 0, false, 1},  {"PlayList.Load(Next)", 3, 2, true, 0},
        {"PlayList.Load(Prev)", 3, 0, false, -2}, {"PlayList.Load(Prev)", 3, 0, true, 2},
        {"PlayList.Load(Prev)", 3, 2, false, 1},  {"PlayList.Load(Prev)", 3, -1, false, -2},
        {"PlayList.Load(Next)", 3, 5, true, 0},   // Current left past the end by a removal
        {"PlayList.Load(Prev)", 3, 5, false, 0},  // 4 is out of range: the first entry
    };
    for (const TCase& Case : Cases) {
        // Cleared directly rather than through Clear, so only the Current set below decides the
        // result.
        PlayList.Entries.clear();
        for (int32_t I = 0; I < Case.Count; ++I)
            PlayList.AddFile("/m/" + std::to_string(I) + ".avi");
        PlayList.Current = Case.Current;
        // Set outright instead of toggled, so no row depends on the Repeat state the previous row
        // left.
        Entities.SetValue("PlayList.Repeat", Case.Repeat ? 1 : 0);
        // Drains whatever the setup queued, so the checks below see only what the Load link
        // queues.
        Queue();
        Entities.Execute(Case.Link);
        const std::string Label = std::string(Case.Link) + " current " + std::to_string(Case.Current);
        // -2 marks "nothing loaded" because -1 is itself a valid Current.
        if (Case.Expected == -2) {
            EXPECT_EQ(PlayList.Current, Case.Current) << Label;
            EXPECT_TRUE(Queue().empty()) << Label;
        } else {
            EXPECT_EQ(PlayList.Current, Case.Expected) << Label;
            EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"}) << Label;
        }
    }
}

// PlayedOn records that the player went on into a file by itself. If that file is listed, Current
// moves to its entry without queueing a load, the change is notified once, and CurrentChosen drops
// to false.
TEST_F(PlayListTest, PlayingOnMovesCurrentWithoutALoad)
{
    // Worked row {3, 2, false, "/m/0.flac"}: NextIndex is -1 because Repeat is off at the last
    // entry. PlayedOn still finds /m/0.flac at index 0 by name, so Current becomes 0.
    struct TCase {
        int32_t Count;
        int32_t Current;
        bool Repeat;
        const char* PlayedOn;  // the file the player went on into
        int32_t Next;          // NextIndex before
        int32_t After;         // Current after PlayedOn
    } const Cases[] = {
        {3, 0, false, "/m/1.flac", 1, 1},
        {3, 2, false, "/m/0.flac", -1, 0},  // the list was changed meanwhile: the entry found
        {3, 2, true, "/m/0.flac", 0, 0},
        {1, 0, true, "/m/0.flac", -1, 0},   // one entry never follows itself
        {3, 0, false, "/m/9.flac", 1, 0},   // no longer listed: nothing moves
        {3, 5, false, "/m/1.flac", -1, 1},  // Current left past the end by a removal
    };
    for (const TCase& Case : Cases) {
        PlayList.Entries.clear();
        for (int32_t I = 0; I < Case.Count; ++I)
            PlayList.AddFile("/m/" + std::to_string(I) + ".flac");
        PlayList.Current = Case.Current;
        // Set true so the check below can see PlayedOn clear it whenever Current moves.
        PlayList.CurrentChosen = true;
        Entities.SetValue("PlayList.Repeat", Case.Repeat ? 1 : 0);
        Queue();
        Notified = 0;
        const std::string Label = std::to_string(Case.Count) + " entries, current " + std::to_string(Case.Current)
                                  + ", played on into " + Case.PlayedOn;
        // NextIndex is read before PlayedOn, which changes Current and so the answer.
        EXPECT_EQ(PlayList.NextIndex(), Case.Next) << Label;
        PlayList.PlayedOn(Case.PlayedOn);
        EXPECT_EQ(PlayList.Current, Case.After) << Label;
        EXPECT_TRUE(Queue().empty()) << Label;
        // Only /m/9.flac is missing from the list in every row, so it alone leaves Current,
        // Notified and CurrentChosen untouched.
        const bool Moved = std::string(Case.PlayedOn) != "/m/9.flac";
        EXPECT_EQ(Notified, Moved ? 1 : 0) << Label;
        EXPECT_EQ(PlayList.CurrentChosen, !Moved) << Label;
    }
}

// Each Execute of the bare name flips Repeat and fires the subscribed event once per change. The
// lookups in other letter cases show that entity names match without regard to case.
TEST_F(PlayListTest, RepeatTogglesAndNotifies)
{
    struct TWatcher {
        int Calls = 0;
        void Seen(TEntityHolder*) { ++Calls; }
    } Watcher;
    Entities.Subscribe("PlayList.Repeat", TEntityEvent(&Watcher, &TWatcher::Seen));
    Entities.Execute("PlayList.Repeat");
    EXPECT_EQ(Entities.GetValue("Playlist.Repeat"), 1);
    Entities.Execute("PlayList.Repeat");
    EXPECT_EQ(Entities.GetValue("PLAYLIST.REPEAT"), 0);
    EXPECT_EQ(Watcher.Calls, 2);
    // The event keeps a pointer to the local Watcher, so it is unsubscribed before the test ends.
    Entities.Unsubscribe("PlayList.Repeat", TEntityEvent(&Watcher, &TWatcher::Seen));
}

TEST_F(PlayListTest, ExchangeSwapsValidDistinctIndicesAndCurrentFollows)
{
    // Worked rows: Current starts at 1. Swapping 0 and 1 moves it to 0, swapping 1 and 2 moves it
    // to 2, and swapping 0 and 2 leaves it at 1. Index 3 is one past the end of three entries, and
    // is refused like -1 or a pair of equal indices.
    struct TCase {
        int32_t I, J;
        bool Swaps;
        int32_t Current;  // after, starting from 1
    } const Cases[] = {
        {1, 1, false, 1}, {0, 3, false, 1}, {-1, 0, false, 1}, {3, 3, false, 1},
        {0, 1, true, 0},  {1, 2, true, 2},  {0, 2, true, 1},
    };
    for (const TCase& Case : Cases) {
        PlayList.Entries.clear();
        Fill({"/m/a.avi", "/m/b.avi", "/m/c.avi"});
        // Re-added each round because Entries.clear() drops the earlier bookmark.
        PlayList.AddBookmark(PlayList.Entries[0], {"mark", 5});
        PlayList.Current = 1;
        PlayList.Selected = 0;
        Notified = 0;
        PlayList.Exchange(Case.I, Case.J);
        const std::vector<std::string> Names = FileNames();
        EXPECT_EQ(Names != (std::vector<std::string>{"/m/a.avi", "/m/b.avi", "/m/c.avi"}), Case.Swaps)
            << Case.I << "," << Case.J;
        EXPECT_EQ(PlayList.Current, Case.Current) << Case.I << "," << Case.J;
        EXPECT_EQ(PlayList.Selected, 0);
        EXPECT_EQ(Notified, 0);
    }
    // Bookmarks travel with their entry (the last case moved it to 2).
    EXPECT_EQ(PlayList.Entries[2].Bookmarks.size(), 1u);
}

// Moves act on the Selected entry, and both Selected and Current follow it. A move at either end,
// or with Selected out of range, changes nothing and sends no notification.
TEST_F(PlayListTest, MoveUpAndDownCarryTheSelection)
{
    Fill({"/m/a.avi", "/m/b.avi", "/m/c.avi"});
    PlayList.Selected = 0;
    PlayList.Current = 0;
    PlayList.MoveUp();  // already at the top
    EXPECT_EQ(Notified, 0);
    Entities.Execute("PlayList.Move(Down)");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/m/b.avi", "/m/a.avi", "/m/c.avi"}));
    EXPECT_EQ(PlayList.Selected, 1);
    EXPECT_EQ(PlayList.Current, 1);
    // A lower-case argument is accepted as well.
    Entities.Execute("PlayList.Move(down)");
    EXPECT_EQ(PlayList.Selected, 2);
    PlayList.MoveDown();  // at the bottom
    EXPECT_EQ(PlayList.Selected, 2);
    Entities.Execute("PlayList.Move(Up)");
    EXPECT_EQ(PlayList.Selected, 1);
    // Three real moves give three notifications; the two refused moves added none.
    EXPECT_EQ(Notified, 3);
    // 7 lies past the end of three entries, so both moves below are refused.
    PlayList.Selected = 7;
    PlayList.MoveUp();
    PlayList.MoveDown();
    EXPECT_EQ(Notified, 3);
}

TEST_F(PlayListTest, SortIsStableByUnsignedBytesAndCurrentFollows)
{
    // Append sends no notification: Notified is 1 after five Appends and one sort. Three titles
    // tie on "Same", so the title sort shows its stability.
    PlayList.Append({"/z/b.avi", "Same", {}});
    PlayList.Append({"/a/\xC3\xA9.avi", "Same", {}});
    PlayList.Append({"/a/B.avi", "same", {}});
    PlayList.Append({"/a/B", "Alpha", {}});
    PlayList.Append({"/q/b.avi", "Same", {}});
    PlayList.Current = 0;   // "/z/b.avi"
    PlayList.Selected = 3;
    Entities.Execute("PlayList.Sort(ByFullPath)");
    // Upper case before lower, a prefix first, bytes above 127 last.
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/a/B", "/a/B.avi", "/a/\xC3\xA9.avi", "/q/b.avi", "/z/b.avi"}));
    // "/z/b.avi" was at 0 and is last after the sort; Current moved with it. Selected stays at
    // index 3 whichever entry now sits there.
    EXPECT_EQ(PlayList.Current, 4);
    EXPECT_EQ(PlayList.Selected, 3);
    EXPECT_EQ(Notified, 1);

    // Trace: "Alpha" first, then the three "Same" entries in their path order, then lower-case
    // "same" last, since 'S' < 's'.
    Entities.Execute("PlayList.Sort(bytitle)");
    // Equal titles keep their order.
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/a/B", "/a/\xC3\xA9.avi", "/q/b.avi", "/z/b.avi", "/a/B.avi"}));
    EXPECT_EQ(PlayList.Current, 3);

    Entities.Execute("PlayList.Sort(ByFileName)");
    // File names only: "B" < "B.avi" < "b.avi" twice (the /q one stays before the /z one) < the
    // name starting with byte 0xC3.
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/a/B", "/a/B.avi", "/q/b.avi", "/z/b.avi", "/a/\xC3\xA9.avi"}));
    EXPECT_EQ(PlayList.Current, 3);
    EXPECT_EQ(PlayList.Selected, 3);

    // Notified stays at 3: an unknown sort mode neither reorders nor notifies.
    Entities.Execute("PlayList.Sort(Sideways)");
    EXPECT_EQ(Notified, 3);
}

// The file name is what follows the last separator of either kind. So "b.mp3" comes after "a.mp3"
// even though "/x" sorts before "/y".
TEST_F(PlayListTest, FileNameSortTakesWindowsSeparatorsToo)
{
    PlayList.Append({"/x/dir\\sub\\b.mp3", "", {}});
    PlayList.Append({"/y/a.mp3", "", {}});
    PlayList.Sort("FileName");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/y/a.mp3", "/x/dir\\sub\\b.mp3"}));
}

// Shuffle reorders the entries, keeps Current on the same file and Selected at its index, and
// notifies once. With a single entry it does nothing and sends no notification.
TEST_F(PlayListTest, ShuffleKeepsTheEntriesAndCurrentOnItsEntry)
{
    for (int I = 0; I < 50; ++I)
        PlayList.AddFile("/m/" + std::to_string(I) + ".avi");
    PlayList.Current = 17;
    PlayList.Selected = 4;
    Notified = 0;
    const std::vector<std::string> Before = FileNames();
    Entities.Execute("PlayList.Sort(Shuffle)");
    EXPECT_EQ(PlayList.GetCurrentFileName(), "/m/17.avi");
    EXPECT_EQ(PlayList.Selected, 4);
    EXPECT_EQ(Notified, 1);
    std::vector<std::string> After = FileNames();
    EXPECT_NE(After, Before);  // 50! orders: the same one back is not a real outcome
    // Sorting both copies shows the shuffle is a permutation, with no entry lost or doubled.
    std::sort(After.begin(), After.end());
    std::vector<std::string> Sorted = Before;
    std::sort(Sorted.begin(), Sorted.end());
    EXPECT_EQ(After, Sorted);

    // Cut to one entry directly, so only the Shuffle below could raise Notified.
    PlayList.Entries.resize(1);
    Notified = 0;
    PlayList.Shuffle();
    EXPECT_EQ(Notified, 0);
}

TEST_F(PlayListTest, RemovingEntries)
{
    Fill({"/m/a.avi", "/m/b.avi", "/m/c.avi"});
    Entities.Execute("PlayList.Remove(Selected)");  // nothing selected
    EXPECT_EQ(PlayList.Count(), 3);
    EXPECT_EQ(Notified, 0);

    PlayList.Current = 2;
    PlayList.Selected = 2;
    Entities.Execute("PlayList.Remove(Selected)");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/m/a.avi", "/m/b.avi"}));
    EXPECT_EQ(PlayList.Current, 2);  // left where it was: past the end
    EXPECT_EQ(PlayList.GetCurrentFileName(), "");
    EXPECT_EQ(Notified, 1);

    // -1, and 2 (one past the two remaining entries), are refused without a notification.
    PlayList.Delete(-1);
    PlayList.Delete(2);
    EXPECT_EQ(Notified, 1);
    // Unlike the single removal above, removing all resets Current to -1.
    Entities.Execute("PlayList.Remove(all)");
    EXPECT_EQ(PlayList.Count(), 0);
    EXPECT_EQ(PlayList.Current, -1);
}

// AddFile makes a path absolute and folds ".." lexically. Backslashes and colons are kept as
// ordinary name characters, and a URL is left unchanged. The title is the last name with only its
// final extension removed: "Song.Name.mp3" gives "Song.Name", and the dot in the folder "/m.d" is
// ignored.
TEST_F(PlayListTest, AddFileExpandsThePathAndTitlesIt)
{
    struct TCase {
        const char* Path;
        const char* FileName;
        const char* Title;
    } const Cases[] = {
        {"/m/Song.Name.mp3", "/m/Song.Name.mp3", "Song.Name"},
        {"/m/noext", "/m/noext", "noext"},
        {"/m.d/noext", "/m.d/noext", "noext"},
        {"/m/x/../y.avi", "/m/y.avi", "y"},
        {"/m/C:\\Music\\Track 1.mp3", "/m/C:\\Music\\Track 1.mp3", "Track 1"},
        {"/m/Artist: Song.mp3", "/m/Artist: Song.mp3", "Artist: Song"},
        {"http://radio.example/stream.mp3", "http://radio.example/stream.mp3", "stream"},
        {"", "", ""},
    };
    for (const TCase& Case : Cases) {
        PlayList.AddFile(Case.Path);
        EXPECT_EQ(PlayList.LastEntry()->FileName, Case.FileName) << Case.Path;
        EXPECT_EQ(PlayList.LastEntry()->Title, Case.Title) << Case.Path;
        EXPECT_TRUE(PlayList.LastEntry()->Bookmarks.empty());
    }
    // Every add notifies once, the empty path included.
    EXPECT_EQ(Notified, static_cast<int>(std::size(Cases)));
    PlayList.AddFile("rel/x.avi");
    // A relative path is joined to the working directory.
    EXPECT_EQ(PlayList.LastEntry()->FileName, fs::current_path().string() + "/rel/x.avi");
}

// Adds a temporary folder whose files each test creates on disk.
class PlayListFolderTest : public PlayListTest {
protected:
    void Touch(const std::string& Name)
    {
        // Parent folders are made first so nested names such as "sub/deeper/d.mpeg" can be
        // written.
        fs::create_directories(fs::path(Temp.File(Name)).parent_path());
        WriteText(Temp.File(Name), "x");
    }
    std::set<std::string> Added() const
    {
        std::set<std::string> Names;
        for (const TEntry& Entry : PlayList.Entries)
            Names.insert(Entry.FileName.substr(Temp.Path.size() + 1));
        return Names;
    }
    TTempFolder Temp;
};

// The scan keeps media extensions in any letter case, even in a dot-named file, and skips other
// extensions and dot-named folders. It follows a file symlink, and enters no folder twice, so the
// link back to the root cannot loop. Count: a.avi, .hidden.mp3, c.MP3, link.wav and one copy of
// d.mpeg make 5 entries and 5 notifications.
TEST_F(PlayListFolderTest, DirectoryScanSkipsOtherFilesDotFoldersAndLoops)
{
    Touch("a.avi");
    Touch("notes.txt");
    Touch(".hidden.mp3");  // a hidden file is still a media file
    Touch("sub/c.MP3");
    Touch("sub/deeper/d.mpeg");
    Touch(".dotted/e.avi");
    // sub/loop leads back to the root, so the scan must not enter it again.
    fs::create_directory_symlink(Temp.Path, Temp.File("sub/loop"));
    fs::create_directory_symlink(Temp.File("sub/deeper"), Temp.File("again"));
    fs::create_symlink(Temp.File("a.avi"), Temp.File("link.wav"));
    PlayList.AddDirectory(Temp.Path);
    // The deeper folder is reached by one of its two roads only.
    const std::set<std::string> Names = Added();
    EXPECT_EQ(PlayList.Count(), 5);
    EXPECT_TRUE(Names.count("a.avi") && Names.count(".hidden.mp3") && Names.count("sub/c.MP3") && Names.count("link.wav"));
    // Each count is 0 or 1, so != demands exactly one of the two roads.
    EXPECT_TRUE(Names.count("sub/deeper/d.mpeg") != Names.count("again/d.mpeg"));
    EXPECT_EQ(Notified, 5);
}

TEST_F(PlayListFolderTest, FoldersAreAddedInNaturalNameOrder)
{
    // Created in an order a file system is free to keep; a file manager
    // shows them by name with numbers as numbers.
    for (const char* Name : {"track_2498.mp3", "track_0673.mp3", "Disc 10/b.avi", "track_10.mp3", "Disc 2/a.avi",
                             "track_2.mp3", "Disc 2/10.avi", "Disc 2/9.avi", "Album.mp3"})
        Touch(Name);
    // Digit runs compare by value: track 2 < 10 < 0673 < 2498, and "Disc 2" comes before "Disc
    // 10". Inside "Disc 2", 9 < 10 < a. A folder's files appear where its name sorts.
    PlayList.AddDirectory(Temp.Path);
    std::vector<std::string> Names;
    for (const TEntry& Entry : PlayList.Entries)
        Names.push_back(Entry.FileName.substr(Temp.Path.size() + 1));
    EXPECT_EQ(Names, (std::vector<std::string>{"Album.mp3", "Disc 2/9.avi", "Disc 2/10.avi", "Disc 2/a.avi", "Disc 10/b.avi",
                                               "track_2.mp3", "track_10.mp3", "track_0673.mp3", "track_2498.mp3"}));

    // Adding the folder from the dialog sorts the whole list the same way.
    PlayList.Clear();
    // After the dialog add, the whole list is sorted, so /zz/old.avi sorts after the temporary
    // folder's entries and ends last.
    Fill({"/zz/old.avi"});
    Dialogs.Folder = Temp.Path;
    Entities.Execute("PlayList.Add(Dir)");
    std::vector<std::string> After;
    for (const TEntry& Entry : PlayList.Entries)
        After.push_back(Entry.FileName.rfind(Temp.Path, 0) == 0 ? Entry.FileName.substr(Temp.Path.size() + 1) : Entry.FileName);
    EXPECT_EQ(After, (std::vector<std::string>{"Album.mp3", "Disc 2/9.avi", "Disc 2/10.avi", "Disc 2/a.avi", "Disc 10/b.avi",
                                               "track_2.mp3", "track_10.mp3", "track_0673.mp3", "track_2498.mp3",
                                               "/zz/old.avi"}));
}

// A folder holding VIDEO_TS/VIDEO_TS.IFO is taken as a disc, with or without a trailing slash.
// Only the IFO is added; the VOB and the sibling extra.avi are not.
TEST_F(PlayListFolderTest, DvdFolderAddsItsIfoOnly)
{
    Touch("Disc/VIDEO_TS/VIDEO_TS.IFO");
    Touch("Disc/VIDEO_TS/VTS_01_1.VOB");
    Touch("Disc/extra.avi");
    PlayList.AddByType(Temp.File("Disc"));
    EXPECT_EQ(FileNames(), std::vector<std::string>{Temp.File("Disc/VIDEO_TS/VIDEO_TS.IFO")});
    PlayList.Clear();
    PlayList.AddByType(Temp.File("Disc/"));
    EXPECT_EQ(FileNames(), std::vector<std::string>{Temp.File("Disc/VIDEO_TS/VIDEO_TS.IFO")});
    // Known by the folder that holds the disc, never by "VIDEO_TS".
    EXPECT_EQ(PlayList.Entries[0].Title, "Disc");
    EXPECT_EQ(TPlayList::DefaultTitle("/media/films/MY_FILM/VIDEO_TS/VIDEO_TS.IFO"), "MY_FILM");
    // A plain folder is scanned.
    PlayList.Clear();
    // The ".." names the same disc folder, which still gives the one IFO.
    PlayList.AddByType(Temp.File("Disc/VIDEO_TS/.."));
    EXPECT_EQ(PlayList.Count(), 1);
    Touch("Plain/x.avi");
    // Plain has no VIDEO_TS, so it is scanned like any folder.
    PlayList.AddByType(Temp.File("Plain"));
    EXPECT_EQ(PlayList.LastEntry()->FileName, Temp.File("Plain/x.avi"));
}

// The extension picks the reader whatever its case (.M3u). Titles come from the list where it
// gives one: the #EXTINF text, or the ">N" line after the file in the .rzk list. Otherwise the
// base name is used. An unknown extension is added as a plain file even though it does not exist.
TEST_F(PlayListFolderTest, AddByTypeReadsPlayListsByExtension)
{
    WriteText(Temp.File("list.M3u"), "#EXTINF:1,Titled\n/m/a.avi\n");
    WriteText(Temp.File("list.lst"), "/m/b.avi\n");
    WriteText(Temp.File("list.pls"), "[playlist]\nFile1=/m/c.avi\n");
    WriteText(Temp.File("list.rzk"), "/m/d.avi\n>N D\n");
    WriteText(Temp.File("list.asx"), "<asx><entry><ref href=\"/m/e.avi\"/></entry></asx>");
    PlayList.AddFiles({Temp.File("list.M3u"), Temp.File("list.lst"), Temp.File("list.pls"), Temp.File("list.rzk"),
                       Temp.File("list.asx"), Temp.File("missing.xyz")});
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/m/a.avi", "/m/b.avi", "/m/c.avi", "/m/d.avi", "/m/e.avi",
                                                     Temp.File("missing.xyz")}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Titled", "b", "c", "D", "e", "missing"}));
}

// Add(Dir) opens the folder dialog at the remembered PlayList.MediaDir, adds the chosen folder's
// media, sorts the whole list by path and remembers the folder. An empty Folder stands for a
// cancelled dialog and changes neither the list nor the setting.
TEST_F(PlayListFolderTest, AddDirRescansAndSortsTheWholeList)
{
    Touch("Lib/b.mp3");
    Touch("Lib/a.mp3");
    Fill({"/zz/old.avi", "/aa/old.avi"});
    Settings.WriteString("PlayList.MediaDir", "/start");
    Dialogs.Folder = Temp.File("Lib");
    Entities.Execute("PlayList.Add(Dir)");
    EXPECT_EQ(Dialogs.LastInitial, "/start");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/aa/old.avi", Temp.File("Lib/a.mp3"), Temp.File("Lib/b.mp3"),
                                                     "/zz/old.avi"}));
    EXPECT_EQ(Settings.ReadString("PlayList.MediaDir"), Temp.File("Lib"));

    Dialogs.Folder.clear();  // cancelled
    Entities.Execute("PlayList.Add(Dir)");
    EXPECT_EQ(PlayList.Count(), 4);
    EXPECT_EQ(Settings.ReadString("PlayList.MediaDir"), Temp.File("Lib"));
}

// OpenFiles opens the file dialog with its title, the integrator's filter and the remembered
// folder, then replaces the list and loads entry 0. It remembers the first chosen file's folder
// with its trailing separator: "/new/" from "/new/one.avi".
TEST_F(PlayListTest, OpenFilesReplacesTheListAndStartsPlaying)
{
    Fill({"/old/x.avi"});
    Settings.WriteString("PlayList.MediaDir", "/media/");
    Dialogs.Files = {"/new/one.avi", "/other/two.mp3"};
    Entities.Execute("PlayList.OpenFiles");
    EXPECT_EQ(Dialogs.LastTitle, "Open file...");
    EXPECT_EQ(Dialogs.LastFilter, Integrator.GetFilter());
    EXPECT_EQ(Dialogs.LastInitial, "/media/");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/new/one.avi", "/other/two.mp3"}));
    EXPECT_EQ(PlayList.Current, 0);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
    EXPECT_EQ(Settings.ReadString("PlayList.MediaDir"), "/new/");

    Dialogs.Files.clear();  // cancelled: nothing changes
    Notified = 0;
    Entities.Execute("PlayList.OpenFiles");
    EXPECT_EQ(PlayList.Count(), 2);
    EXPECT_EQ(Notified, 0);
}

// Add(Files) appends the chosen files; Current stays -1 and no load is queued.
TEST_F(PlayListTest, AddFilesAppendsWithoutPlaying)
{
    Fill({"/old/x.avi"});
    Dialogs.Files = {"/new/one.avi"};
    Entities.Execute("PlayList.Add(Files)");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/old/x.avi", "/new/one.avi"}));
    EXPECT_EQ(PlayList.Current, -1);
    EXPECT_TRUE(Queue().empty());
}

// LoadFile replaces the list with its argument and loads entry 0. An empty argument leaves the
// list as it was.
TEST_F(PlayListTest, LoadFileReplacesTheListWithOnePath)
{
    Fill({"/old/x.avi", "/old/y.avi"});
    Entities.Execute("PlayList.LoadFile(/new/film.avi)");
    EXPECT_EQ(FileNames(), std::vector<std::string>{"/new/film.avi"});
    EXPECT_EQ(PlayList.Current, 0);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
    Entities.Execute("PlayList.LoadFile()");
    EXPECT_EQ(PlayList.Count(), 1);
}

TEST_F(PlayListTest, ReportRunsTheReporterWhenThereIsOne)
{
    // With no Reporter set, the command must return without calling anything.
    Entities.Execute("PlayList.Report");
    int Reports = 0;
    PlayList.Reporter = [&Reports](TPlayList&) { ++Reports; };
    Entities.Execute("PlayList.Report");
    EXPECT_EQ(Reports, 1);
}

}  // namespace

// A folder with nothing to play in it, handed over or opened, never empties
// the list the user had.
TEST_F(PlayListFolderTest, AFolderWithNothingToPlayKeepsTheList)
{
    // Only the notes folder has nothing playable; album holds one mp3.
    Touch("notes/readme.txt");
    Touch("notes/cover.jpg");
    Touch("album/01.mp3");
    Fill({"/old/x.avi", "/old/y.avi", "/old/z.avi"});
    PlayList.Current = 1;
    PlayList.Selected = 2;
    std::vector<std::vector<std::string>> Told;
    // Receives the paths that yielded nothing. Each of the three attempts below reports the same
    // one-path list.
    PlayList.NothingToPlay = [&Told](const std::vector<std::string>& Paths) { Told.push_back(Paths); };

    Entities.Execute("PlayList.LoadFile(" + Temp.File("notes") + ")");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/old/x.avi", "/old/y.avi", "/old/z.avi"}));
    EXPECT_EQ(PlayList.Current, 1);
    EXPECT_EQ(PlayList.Selected, 2);
    // Both return false when nothing was found, and Count, Current and Selected stay as they were.
    EXPECT_FALSE(PlayList.ReplaceWith({Temp.File("notes")}));
    EXPECT_FALSE(PlayList.AddAndPlay(Temp.File("notes")));
    EXPECT_EQ(PlayList.Count(), 3);
    EXPECT_EQ(Told, (std::vector<std::vector<std::string>>(3, {Temp.File("notes")})));
    EXPECT_TRUE(Queue().empty()) << "nothing loads";

    // A folder with music replaces it.
    EXPECT_TRUE(PlayList.ReplaceWith({Temp.File("album")}));
    // Only the album file is listed, so the three old entries were dropped.
    EXPECT_EQ(Added(), std::set<std::string>{"album/01.mp3"});
}

// PlayFile appends the path, points Current at the new index 2 and marks it chosen. The old
// entries stay in place.
TEST_F(PlayListTest, AddAndPlayKeepsTheListAndPlaysTheNewEntry)
{
    Fill({"/old/x.avi", "/old/y.avi"});
    PlayList.Current = 0;
    Entities.Execute("PlayList.PlayFile(/new/film.avi)");
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/old/x.avi", "/old/y.avi", "/new/film.avi"}));
    EXPECT_EQ(PlayList.Current, 2);
    EXPECT_TRUE(PlayList.CurrentChosen);
    EXPECT_EQ(Queue(), std::vector<std::string>{"Application.LoadFromPlayList"});
}

// Whether the user picked the entry that loads: a double click, or the one
// file a fresh list holds; an album opened or the list moving on is not.
TEST_F(PlayListTest, TheLoadTellsWhetherTheUserPickedTheEntry)
{
    Fill({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    Entities.Execute("PlayList.Load(Next)");
    EXPECT_FALSE(PlayList.CurrentChosen) << "the first of an album";
    PlayList.Selected = 2;
    Entities.Execute("PlayList.Load(Selected)");
    EXPECT_TRUE(PlayList.CurrentChosen);
    Entities.Execute("PlayList.Load(Prev)");
    EXPECT_FALSE(PlayList.CurrentChosen);
    // A fresh list of one file loaded by Next counts as chosen. With Repeat on, the same Next
    // wraps back onto it and no longer counts as chosen.
    PlayList.Clear();
    Fill({"/m/one.mp3"});
    Entities.Execute("PlayList.Load(Next)");
    EXPECT_TRUE(PlayList.CurrentChosen) << "the one file just opened";
    Entities.Execute("PlayList.Repeat");
    Entities.Execute("PlayList.Load(Next)");
    EXPECT_FALSE(PlayList.CurrentChosen) << "the same file again, as the list goes round";
}
