/*
 * Keeps a registry of named holders, each pointing to an entity and to observers that are told
 * when it changes. A link names a holder, optionally followed by a parameter in parentheses.
 * GetHolder creates a holder on first mention and never removes one, so a holder pointer stays
 * usable while the manager lives. Setters notify observers, Execute runs an entity's handler, and
 * links pushed to the queue wait until ProcessQueue executes them in order.
 */
#include "Entities.h"

#include "MultiLog.h"

// Example: Bench.Seek(5) gives Bench.Seek; a link without a parenthesis is returned whole.
std::string_view GetLinkName(std::string_view Link)
{
    return Link.substr(0, Link.find('('));
}

std::string GetLinkParam(std::string_view Link)
{
    // The last character is dropped as the closing parenthesis without checking it. For Title(abc)
    // the result is abc, and both X( and X() give an empty text.
    const size_t Open = Link.find('(');
    if (Open == std::string_view::npos || Open + 2 > Link.size())
        return {};
    return std::string(Link.substr(Open + 1, Link.size() - Open - 2));
}

void TEntityHolder::Subscribe(TEntityEvent Handler)
{
    // The same handler may be added twice and is then called twice.
    Observers.push_back(Handler);
    if (OnSubscribe)
        OnSubscribe(this);
}

void TEntityHolder::Unsubscribe(TEntityEvent Handler)
{
    // Matching slots are blanked rather than erased, so indexes in a Notify that is running stay
    // valid. Every copy of the handler is cleared, and the list never shrinks.
    for (TEntityEvent& Slot : Observers)
        if (Slot.Assigned() && Slot == Handler)
            Slot = {};
    if (OnUnsubscribe)
        OnUnsubscribe(this);
}

void TEntityHolder::Notify()
{
    // The count is fixed at the start and each slot is re-read: an observer
    // added meanwhile waits for the next notification, one removed before
    // its turn is not called.
    const size_t Count = Observers.size();
    for (size_t I = 0; I < Count; ++I) {
        // Each slot is copied before the call, so a handler that unsubscribes itself or grows the
        // list still runs to its end.
        const TEntityEvent Slot = Observers[I];
        if (Slot)
            Slot(this);
    }
}

void TEntityHolder::Invoke()
{
    if (Entity && Entity->OnExecute)
        Entity->OnExecute(this);
}

TEntityManager::~TEntityManager()
{
    // Entities still set at this point are logged by name.
    LogWrite("TEntityManager.Destroy: Entity holders left=" + std::to_string(FHolders.size()));
    for (const auto& Holder : FHolders)
        if (Holder->Entity)
            LogWrite("TEntityManager.Destroy: Not freed entity=" + Holder->Name);
}

TEntityHolder* TEntityManager::GetHolder(std::string_view Link)
{
    // The lookup ignores any parameter. A name not yet known gets a new, empty holder, so reads of
    // unknown names also add holders.
    const std::string_view Key = GetLinkName(Link);
    for (const auto& Holder : FHolders)
        if (SameText(Holder->Name, Key))
            return Holder.get();
    FHolders.push_back(std::make_unique<TEntityHolder>(std::string(Key)));
    return FHolders.back().get();
}

TEntityHolder* TEntityManager::SetEntity(std::string_view Name, TEntity* Entity)
{
    TEntityHolder* Holder = GetHolder(Name);
    Holder->Entity = Entity;
    Holder->Notify();
    return Holder;
}

TEntityHolder* TEntityManager::SetEntity(std::string_view Name, std::unique_ptr<TEntity> Entity)
{
    TEntityHolder* Holder = GetHolder(Name);
    TEntity* Raw = Entity.get();
    // After the swap Entity holds a replaced registry-owned entity, freed on
    // return once the observers have seen the new one.
    Holder->FOwned.swap(Entity);
    Holder->Entity = Raw;
    Holder->Notify();
    return Holder;
}

void TEntityManager::DeleteEntity(std::string_view Name)
{
    TEntityHolder* Holder = GetHolder(Name);
    if (!Holder->Entity)
        return;
    // An entity the registry owns is moved into Doomed. It lives until observers have seen the
    // null, then is freed on return. An entity set by raw pointer is only unlinked.
    const bool Owned = Holder->FOwned.get() == Holder->Entity;
    std::unique_ptr<TEntity> Doomed = Owned ? std::move(Holder->FOwned) : nullptr;
    SetEntity(Name, static_cast<TEntity*>(nullptr));
}

void TEntityManager::Execute(std::string_view Link)
{
    LogWrite("TEntityManager.Execute(" + std::string(Link) + ")");
    TEntityHolder* Holder = GetHolder(GetLinkName(Link));
    TEntity* Entity = Holder->Entity;
    // Only numeric and text entities run. An empty or other holder returns early, without
    // OnExecuted.
    if (dynamic_cast<TBaseEntity*>(Entity)) {
        if (Entity->OnExecute)
            Entity->OnExecute(Holder);
    } else if (auto* Text = dynamic_cast<TStringEntity*>(Entity)) {
        // A text entity first receives the link's parameter. Example: Bench.Time(1:00) sets its
        // text to 1:00.
        Text->Text = GetLinkParam(Link);
        if (Text->OnExecute)
            Text->OnExecute(Holder);
    } else {
        return;
    }
    // Links run from the queue are not reported through OnExecuted.
    if (OnExecuted && !FRunningQueue)
        OnExecuted(Link);
}

int64_t TEntityManager::GetValue(std::string_view Name)
{
    const auto* Value = dynamic_cast<TBaseEntity*>(GetHolder(Name)->Entity);
    // Zero both when the holder is empty and when it holds no numeric entity.
    return Value ? Value->Value : 0;
}

void TEntityManager::SetValue(std::string_view Name, int64_t NewValue)
{
    TEntityHolder* Holder = GetHolder(Name);
    if (auto* Value = dynamic_cast<TBaseEntity*>(Holder->Entity)) {
        // Observers are notified even when the value does not change. A holder of another kind is
        // left untouched.
        Value->Value = NewValue;
        Holder->Notify();
    }
}

std::string TEntityManager::GetText(std::string_view Name)
{
    const auto* Text = dynamic_cast<TStringEntity*>(GetHolder(Name)->Entity);
    return Text ? Text->Text : std::string();
}

void TEntityManager::SetText(std::string_view Name, std::string NewText)
{
    TEntityHolder* Holder = GetHolder(Name);
    if (auto* Text = dynamic_cast<TStringEntity*>(Holder->Entity)) {
        Text->Text = std::move(NewText);
        Holder->Notify();
    }
}

void TEntityManager::PushToQueue(std::string_view Link)
{
    LogWrite("TEntityManager.PushToQueue(" + std::string(Link) + ")");
    // Empty links are refused because PopFromQueue returns an empty text to mark the end of the
    // queue.
    if (Link.empty())
        return;
    FQueue.emplace_back(Link);
    // OnQueued fires only when the queue goes from empty to one link.
    if (FQueue.size() == 1 && OnQueued)
        OnQueued();
}

std::string TEntityManager::PopFromQueue()
{
    if (FQueue.empty())
        return {};
    std::string Link = std::move(FQueue.front());
    FQueue.pop_front();
    LogWrite("TEntityManager.PopFromQueue=" + Link);
    return Link;
}

void TEntityManager::ProcessQueue()
{
    // Links pushed by the handlers run in the same call, after those waiting.
    const bool Outer = !FRunningQueue;
    FRunningQueue = true;
    for (std::string Link = PopFromQueue(); !Link.empty(); Link = PopFromQueue())
        Execute(Link);
    if (Outer)
        FRunningQueue = false;
}
