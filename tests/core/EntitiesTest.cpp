/*
 * Tests the entity registry: how a link splits into a name and a parameter, case folding of names,
 * holders that exist with or without their entity, and value and text access by kind. They also
 * cover observers and their hooks, notification while observers change, the command queue, and
 * what the manager reports when destroyed. Entities are attached either by raw pointer, staying
 * the caller's, or by unique_ptr, handed to the manager. Observers and handlers are TEntityEvent
 * values binding an object to a member function.
 */
#include "Entities.h"
#include "MultiLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// An observer that records every notification and can act on the registry
// while being notified.
struct TRecorder {
    // Holder names in call order; OnOther prefixes its entries so the two methods can be told
    // apart.
    std::vector<std::string> Calls;
    std::function<void(TEntityHolder*)> Action;
    // Records first, then runs Action, which lets a test change the registry from inside a
    // notification.
    void OnChange(TEntityHolder* Sender)
    {
        Calls.push_back(Sender->Name);
        if (Action)
            Action(Sender);
    }
    void OnOther(TEntityHolder* Sender) { Calls.push_back("other:" + Sender->Name); }
    // Each call builds an event equal to the last, which is how Unsubscribe finds an earlier
    // subscription.
    TEntityEvent Event() { return TEntityEvent(this, &TRecorder::OnChange); }
};

// An entity whose destruction is observable.
struct TTrackedEntity : TBaseEntity {
    // Sets the flag from its destructor, so a test can tell whether the manager freed it.
    explicit TTrackedEntity(bool* Destroyed) : TBaseEntity(0, 0, 0), FDestroyed(Destroyed) {}
    ~TTrackedEntity() override { *FDestroyed = true; }
    bool* FDestroyed;
};

// Reads the whole file in binary mode, so the log text can be searched as written.
std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

}  // namespace

// The key is everything before the first "(". The parameter runs from after it to one character
// short of the end, so A.B(x loses its x and A.B(f(1)) keeps the inner ")". A link without "(" has
// an empty parameter, and no spaces are trimmed.
TEST(LinkNames, KeyAndParameter)
{
    struct TCase {
        const char* Link;
        const char* Key;
        const char* Param;
    };
    const TCase Cases[] = {
        {"Audio.Volume", "Audio.Volume", ""},
        {"PlayList.Load(Next)", "PlayList.Load", "Next"},
        {"Player.SeekTo(+Step)", "Player.SeekTo", "+Step"},
        {"Player.SeekTo(0)", "Player.SeekTo", "0"},
        {"A.B(", "A.B", ""},
        {"A.B(x", "A.B", ""},              // the last character is dropped whatever it is
        {"A.B(xy", "A.B", "x"},
        {"A.B(f(1))", "A.B", "f(1)"},      // nested: up to before the last ")"
        {" A.B (x)", " A.B ", "x"},        // nothing is trimmed
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(GetLinkName(C.Link), C.Key) << C.Link;
        EXPECT_EQ(GetLinkParam(C.Link), C.Param) << C.Link;
    }
}

TEST(LinkNames, CaseInsensitiveAsciiOnly)
{
    // Only ASCII letters fold; a trailing space counts, and other bytes are compared as they are.
    EXPECT_TRUE(SameText("Playlist.Load", "PlayList.LOAD"));
    EXPECT_FALSE(SameText("Audio.Volume", "Audio.Volume "));
    EXPECT_FALSE(SameText("\xc3\xa9", "\xc3\x89"));  // é and É differ: only ASCII folds
}

TEST(Registry, LateRegistrationKeepsFirstSpellingAndObservers)
{
    TEntityManager M;
    TRecorder Observer;
    // GetValue on an unknown name returns 0 and creates the holder with this spelling. Subscribe
    // and SetEntity then find it under other cases, and only one holder exists.
    EXPECT_EQ(M.GetValue("Audio.Volume"), 0);
    M.Subscribe("audio.volume", Observer.Event());
    ASSERT_EQ(M.Holders().size(), 1u);

    TBaseEntity Volume(0, 45, 100);
    TEntityHolder* Holder = M.SetEntity("AUDIO.VOLUME", &Volume);
    EXPECT_EQ(Holder->Name, "Audio.Volume");
    EXPECT_EQ(M.Holders().size(), 1u);
    // Attaching notifies the observer once.
    EXPECT_EQ(Observer.Calls, std::vector<std::string>{"Audio.Volume"});
    EXPECT_EQ(M.GetValue("Audio.Volume"), 45);
    // Detached because Volume lives on the stack and is destroyed before M.
    M.SetEntity("Audio.Volume", nullptr);
}

TEST(Registry, ValueAndTextAccessOnlyMatchingKinds)
{
    // Value calls reach only plain entities and text calls only text entities. A mismatched call
    // does nothing, and reads give 0 or an empty string, as for unknown names.
    TEntityManager M;
    TBaseEntity Value(0, 1, 10);
    TStringEntity Text("hello");
    M.SetEntity("V", &Value);
    M.SetEntity("T", &Text);

    M.SetValue("V", 500);  // above Max: stored unchanged
    EXPECT_EQ(Value.Value, 500);
    M.SetText("V", "ignored");
    EXPECT_EQ(M.GetText("V"), "");
    M.SetValue("T", 7);
    EXPECT_EQ(M.GetValue("T"), 0);
    EXPECT_EQ(Text.Text, "hello");
    EXPECT_EQ(M.GetValue("Nobody"), 0);
    EXPECT_EQ(M.GetText("Nobody"), "");
    M.SetEntity("V", nullptr);
    M.SetEntity("T", nullptr);
}

// Execute splits the link. A text entity takes the parameter as its text, or an empty text when
// there is none, while a plain entity's value is untouched by the parameter. Each call runs the
// entity's handler.
TEST(Registry, ExecutePassesParameterToTextEntitiesOnly)
{
    TEntityManager M;
    TRecorder Handler;
    TStringEntity Execute("System.Execute", Handler.Event());
    TBaseEntity Command(0, 3, 5, Handler.Event());
    TRecorder Observer;
    M.SetEntity("System.Execute", &Execute);
    M.SetEntity("Player.SeekTo", &Command);
    M.Subscribe("System.Execute", Observer.Event());

    M.Execute("System.Execute(http://example.org)");
    EXPECT_EQ(Execute.Text, "http://example.org");
    M.Execute("system.execute");
    EXPECT_EQ(Execute.Text, "");
    M.Execute("Player.SeekTo(0)");
    EXPECT_EQ(Command.Value, 3);
    EXPECT_EQ(Handler.Calls, (std::vector<std::string>{"System.Execute", "System.Execute", "Player.SeekTo"}));
    EXPECT_TRUE(Observer.Calls.empty());  // Execute itself never notifies

    M.Execute("Nobody.Registered(x)");  // silently nothing
    M.SetEntity("System.Execute", nullptr);
    M.SetEntity("Player.SeekTo", nullptr);
}

// Invoke runs the handler alone: the parameter is dropped and the value stays 2.
TEST(Registry, InvokeCallsHandlerWithoutTouchingValue)
{
    TEntityManager M;
    TRecorder Handler;
    TBaseEntity Command(0, 2, 2, Handler.Event());
    M.SetEntity("C", &Command);
    M.Invoke("C(ignored)");
    EXPECT_EQ(Handler.Calls.size(), 1u);
    EXPECT_EQ(Command.Value, 2);
    M.SetEntity("C", nullptr);
}

// Each subscription gets its own slot, so A, subscribed twice, is called twice per Notify.
// Unsubscribe empties every slot equal to the event, so one call silences both of A's. The
// subscribe hook runs per Subscribe (3 times) and the unsubscribe hook per Unsubscribe call (2
// times), even when the event was never there.
TEST(Registry, SubscribeTwiceCallsTwiceAndUnsubscribeEmptiesAllEqualSlots)
{
    TEntityManager M;
    TRecorder A, B;
    TEntityHolder* Holder = M.GetHolder("X");
    int SubscribeHooks = 0, UnsubscribeHooks = 0;
    struct THooks {
        int* Sub;
        int* Unsub;
        void OnSub(TEntityHolder*) { ++*Sub; }
        void OnUnsub(TEntityHolder*) { ++*Unsub; }
    } Hooks{&SubscribeHooks, &UnsubscribeHooks};
    Holder->OnSubscribe = TEntityEvent(&Hooks, &THooks::OnSub);
    Holder->OnUnsubscribe = TEntityEvent(&Hooks, &THooks::OnUnsub);

    M.Subscribe("X", A.Event());
    M.Subscribe("X", A.Event());
    M.Subscribe("X", B.Event());
    M.Notify("X");
    EXPECT_EQ(A.Calls.size(), 2u);
    EXPECT_EQ(B.Calls.size(), 1u);

    M.Unsubscribe("X", A.Event());
    M.Unsubscribe("X", TEntityEvent(&A, &TRecorder::OnOther));  // not present: only the hook runs
    M.Notify("X");
    EXPECT_EQ(A.Calls.size(), 2u);
    EXPECT_EQ(B.Calls.size(), 2u);
    EXPECT_EQ(Holder->Observers.size(), 3u);  // slots are emptied, never removed
    EXPECT_EQ(SubscribeHooks, 3);
    EXPECT_EQ(UnsubscribeHooks, 2);
}

// Events are equal only when both object and method match; a default event is unassigned and
// equals neither.
TEST(Registry, EventIdentityComparesObjectAndMethod)
{
    TRecorder A, B;
    EXPECT_EQ(TEntityEvent(&A, &TRecorder::OnChange), TEntityEvent(&A, &TRecorder::OnChange));
    EXPECT_NE(TEntityEvent(&A, &TRecorder::OnChange), TEntityEvent(&B, &TRecorder::OnChange));
    EXPECT_NE(TEntityEvent(&A, &TRecorder::OnChange), TEntityEvent(&A, &TRecorder::OnOther));
    EXPECT_FALSE(TEntityEvent().Assigned());
    EXPECT_NE(TEntityEvent(), TEntityEvent(&A, &TRecorder::OnChange));
}

// Notify reads the observer count once before calling. Late, appended during the call, waits for
// the next Notify, while Removed's slot is emptied before its turn comes, so it is skipped.
TEST(Registry, NotifyReentranceUsesCountFixedAtStart)
{
    TEntityManager M;
    TRecorder First, Late, Removed;
    // The first observer subscribes a new one and removes a later one.
    First.Action = [&](TEntityHolder* Holder) {
        Holder->Subscribe(Late.Event());
        Holder->Unsubscribe(Removed.Event());
    };
    M.Subscribe("X", First.Event());
    M.Subscribe("X", Removed.Event());
    M.Notify("X");
    EXPECT_EQ(First.Calls.size(), 1u);
    EXPECT_TRUE(Late.Calls.empty());     // added during the notification: not called by it
    EXPECT_TRUE(Removed.Calls.empty());  // emptied before its turn: not called
    First.Action = nullptr;
    M.Notify("X");
    EXPECT_EQ(Late.Calls.size(), 1u);
}

// An owned entity is detached, observers are notified, and only then is it freed: the observer
// sees a null Entity while Destroyed is still false.
TEST(Registry, DeleteEntityNotifiesThenFreesOwnedEntityOnce)
{
    TEntityManager M;
    bool Destroyed = false;
    TRecorder Observer;
    bool SawNoEntity = false;
    Observer.Action = [&](TEntityHolder* Holder) { SawNoEntity = Holder->Entity == nullptr && !Destroyed; };
    M.SetEntity("Audio.Mute", std::make_unique<TTrackedEntity>(&Destroyed));
    M.Subscribe("Audio.Mute", Observer.Event());

    M.DeleteEntity("Audio.Mute");
    EXPECT_TRUE(SawNoEntity);  // observers see the name without an entity, before it is freed
    EXPECT_TRUE(Destroyed);
    EXPECT_EQ(Observer.Calls.size(), 1u);
    M.DeleteEntity("Audio.Mute");  // nothing attached: nothing happens
    EXPECT_EQ(Observer.Calls.size(), 1u);
}

// A raw-pointer entity is only detached; the holder stays, with no entity.
TEST(Registry, DeleteEntityLeavesCallerOwnedEntityAlive)
{
    TEntityManager M;
    bool Destroyed = false;
    {
        TTrackedEntity Kept(&Destroyed);
        M.SetEntity("PlayList", &Kept);
        M.DeleteEntity("PlayList");
        EXPECT_FALSE(Destroyed);
        EXPECT_EQ(M.GetHolder("PlayList")->Entity, nullptr);
    }
}

// Items run first in, first out. The empty item is dropped at push, so three are queued, and a(3)
// finds A's holder, whose name keeps its first spelling. The item B pushes while the queue runs is
// done in the same ProcessQueue, after a(3); the size check bounds these pushes. A queued link's
// parameter becomes the text entity's text, as with Execute.
TEST(Queue, RunsInPushOrderAndHandlersMayPushMore)
{
    TEntityManager M;
    std::vector<std::string> Order;
    struct TCommands {
        TEntityManager* M;
        std::vector<std::string>* Order;
        void Run(TEntityHolder* Sender)
        {
            Order->push_back(Sender->Name + "(" + GetTextOf(Sender) + ")");
            if (Sender->Name == "B" && Order->size() < 10)
                M->PushToQueue("C(from B)");
        }
        static std::string GetTextOf(TEntityHolder* H)
        {
            auto* T = dynamic_cast<TStringEntity*>(H->Entity);
            return T ? T->Text : "";
        }
    } Commands{&M, &Order};
    for (const char* Name : {"A", "B", "C"})
        M.SetEntity(Name, std::make_unique<TStringEntity>("", TEntityEvent(&Commands, &TCommands::Run)));

    M.PushToQueue("");  // logged and dropped
    M.PushToQueue("A(1)");
    M.PushToQueue("B(2)");
    M.PushToQueue("a(3)");
    EXPECT_EQ(M.QueueLength(), 3u);
    M.ProcessQueue();
    EXPECT_EQ(Order, (std::vector<std::string>{"A(1)", "B(2)", "A(3)", "C(from B)"}));
    EXPECT_EQ(M.QueueLength(), 0u);
    // An empty queue pops as an empty string.
    EXPECT_EQ(M.PopFromQueue(), "");
}

// On destruction the manager logs how many holders remain, here One and Player.Seek. It names each
// one still holding an entity but does not free it, since Left belongs to the caller. Left is
// declared outside M's block, so it outlives the manager.
TEST(Registry, DestructionReportsHoldersAndAttachedEntities)
{
    const auto Log = std::filesystem::temp_directory_path() / "valmora-entities-test.log";
    std::ofstream(Log).close();
    LogStart(Log.string());
    bool Destroyed = false;
    {
        TTrackedEntity Left(&Destroyed);
        {
            TEntityManager M;
            M.GetHolder("One");
            M.SetEntity("Player.Seek", &Left);
        }
        EXPECT_FALSE(Destroyed);  // reported, not freed
    }
    LogShutdown();
    const std::string Text = ReadFile(Log.string());
    EXPECT_NE(Text.find("TEntityManager.Destroy: Entity holders left=2"), std::string::npos);
    EXPECT_NE(Text.find("TEntityManager.Destroy: Not freed entity=Player.Seek"), std::string::npos);
    EXPECT_EQ(Text.find("Not freed entity=One"), std::string::npos);
    std::filesystem::remove(Log);
}

// OnExecuted runs after each Execute that found an entity, once the entity has taken its value, so
// A.Text(x) reports x. Unknown names and items run from the queue do not trigger it.
TEST(Registry, OnExecutedFollowsEachLinkAnEntityRan)
{
    TEntityManager Entities;
    std::vector<std::string> Order;
    Entities.SetEntity("A.Command", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent()));
    Entities.SetEntity("A.Text", std::make_unique<TStringEntity>(""));
    Entities.OnExecuted = [&Order, &Entities](std::string_view Link) {
        Order.push_back(std::string(Link) + "=" + Entities.GetText("A.Text"));
    };
    Entities.Execute("A.Command");
    Entities.Execute("A.Text(x)");
    Entities.Execute("Nothing.Registered");
    // What the program queued for itself is not the user's doing.
    Entities.PushToQueue("A.Command");
    Entities.ProcessQueue();
    Entities.Execute("A.Text(y)");
    EXPECT_EQ(Order, (std::vector<std::string>{"A.Command=", "A.Text(x)=x", "A.Text(y)=y"}));
}
