// The entity registry: every operation and observable state of the program
// is published under a text link name ("Player.Play", "Audio.Volume",
// "PlayList.Load(Next)"). Controls, menus, keys and hand-overs reach the
// program only through these names. Link keys are compared with SameText.
#pragma once

#include "TextUtils.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class TEntityHolder;

// A bound method with identity: an object and one of its member functions,
// called with the holder as sender. Two events are equal when both the
// object and the member function are equal.
class TEntityEvent {
public:
    TEntityEvent() = default;

    template <class T>
    TEntityEvent(T* Object, void (T::*Method)(TEntityHolder*))
        : FObject(Object), FType(&typeid(T)), FThunk(&Call<T>)
    {
        static_assert(sizeof(Method) <= sizeof(FMethod), "member function pointer too large");
        std::memcpy(FMethod.data(), &Method, sizeof(Method));
    }

    bool Assigned() const { return FThunk != nullptr; }
    explicit operator bool() const { return Assigned(); }
    void operator()(TEntityHolder* Sender) const
    {
        if (FThunk)
            FThunk(FObject, FMethod, Sender);
    }
    bool operator==(const TEntityEvent& Other) const
    {
        if (!Assigned() || !Other.Assigned())
            return Assigned() == Other.Assigned();
        return FObject == Other.FObject && *FType == *Other.FType && FMethod == Other.FMethod;
    }

private:
    using TMethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    using TThunk = void (*)(void*, const TMethodBytes&, TEntityHolder*);

    template <class T>
    static void Call(void* Object, const TMethodBytes& Bytes, TEntityHolder* Sender)
    {
        void (T::*Method)(TEntityHolder*);
        std::memcpy(&Method, Bytes.data(), sizeof(Method));
        (static_cast<T*>(Object)->*Method)(Sender);
    }

    void* FObject = nullptr;
    const std::type_info* FType = nullptr;
    TMethodBytes FMethod{};
    TThunk FThunk = nullptr;
};

// Base of every entity. Entities are polymorphic so the registry can tell
// value and text entities apart; the registry never owns an entity that was
// attached by reference.
class TEntity {
public:
    explicit TEntity(TEntityEvent OnExecute = {}) : OnExecute(OnExecute) {}
    virtual ~TEntity() = default;
    TEntity(const TEntity&) = delete;
    TEntity& operator=(const TEntity&) = delete;

    TEntityEvent OnExecute;
};

// Value entity: commands (0..0), toggles (0..1) and ranges for sliders.
// Value is never clamped by the registry.
class TBaseEntity : public TEntity {
public:
    TBaseEntity(int64_t Min, int64_t Value, int64_t Max, TEntityEvent OnExecute = {})
        : TEntity(OnExecute), Min(Min), Value(Value), Max(Max) {}
    int64_t Min;
    int64_t Value;
    int64_t Max;
};

// Text entity: a command with a parameter, or a shown text.
class TStringEntity : public TEntity {
public:
    explicit TStringEntity(std::string Text, TEntityEvent OnExecute = {})
        : TEntity(OnExecute), Text(std::move(Text)) {}
    std::string Text;
};

// The named slot: exists from the first mention of a name to the end of the
// run, whether or not an entity is attached.
class TEntityHolder {
public:
    explicit TEntityHolder(std::string Name) : Name(std::move(Name)) {}

    const std::string Name;             // the key as first spelled
    TEntity* Entity = nullptr;          // not owned (see TEntityManager)
    std::vector<TEntityEvent> Observers;  // emptied slots stay; never shrinks
    TEntityEvent OnSubscribe;
    TEntityEvent OnUnsubscribe;

    void Subscribe(TEntityEvent Handler);
    void Unsubscribe(TEntityEvent Handler);
    void Notify();
    void Invoke();

private:
    friend class TEntityManager;
    // An entity handed to the registry for keeps, freed by DeleteEntity.
    std::unique_ptr<TEntity> FOwned;
};

// The key of a link: the text before the first "(".
std::string_view GetLinkName(std::string_view Link);
// The parameter: after the first "(" up to but not including the last character.
std::string GetLinkParam(std::string_view Link);

class TEntityManager {
public:
    TEntityManager() = default;
    TEntityManager(const TEntityManager&) = delete;
    TEntityManager& operator=(const TEntityManager&) = delete;
    // Reports the holders and any entity still attached.
    ~TEntityManager();

    TEntityHolder* GetHolder(std::string_view Link);
    // Attaches an entity its caller keeps owning (empty detaches), then notifies.
    TEntityHolder* SetEntity(std::string_view Name, TEntity* Entity);
    // Attaches an entity that exists only for the registry; DeleteEntity frees it.
    TEntityHolder* SetEntity(std::string_view Name, std::unique_ptr<TEntity> Entity);
    // Detaches the entity (observers are told) and frees it if the registry owns it.
    void DeleteEntity(std::string_view Name);

    void Execute(std::string_view Link);
    void Invoke(std::string_view Name) { GetHolder(Name)->Invoke(); }
    void Notify(std::string_view Name) { GetHolder(Name)->Notify(); }
    int64_t GetValue(std::string_view Name);
    void SetValue(std::string_view Name, int64_t Value);
    std::string GetText(std::string_view Name);
    void SetText(std::string_view Name, std::string Text);
    void Subscribe(std::string_view Name, TEntityEvent Handler) { GetHolder(Name)->Subscribe(Handler); }
    void Unsubscribe(std::string_view Name, TEntityEvent Handler) { GetHolder(Name)->Unsubscribe(Handler); }

    void PushToQueue(std::string_view Link);
    std::string PopFromQueue();
    void ProcessQueue();

    // Told each link Execute has run, after its entity acted: what shows a
    // command's effect (the on-screen display) hooks in here. Not told of
    // what runs from the queue: the program's own follow-ups (the rewind at
    // a film's end) wait there, not the user's keys and clicks.
    std::function<void(std::string_view Link)> OnExecuted;

    // Called when a link enters an empty queue, so the main loop can run it
    // at its next turn instead of at the next timer tick.
    std::function<void()> OnQueued;

    const std::vector<std::unique_ptr<TEntityHolder>>& Holders() const { return FHolders; }
    size_t QueueLength() const { return FQueue.size(); }

private:
    std::vector<std::unique_ptr<TEntityHolder>> FHolders;
    std::deque<std::string> FQueue;
    bool FRunningQueue = false;
};
