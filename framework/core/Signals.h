#pragma once

#include "framework/core/LockChecks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace KZ
{
class Receiver;

// Lets a receiver hold senders of any signature.
class SenderBase
{
public:
    virtual ~SenderBase() = default;
    virtual void disconnect(Receiver* receiver, bool alsoUnregister) = 0;
    virtual void moveConnections(Receiver* from, Receiver* to) = 0;
    virtual void copyConnections(Receiver* from, Receiver* to) = 0;
};

// Anything that connects callbacks to senders. Whichever side dies first
// cleans up the other, so neither ever holds a dangling pointer.
class Receiver
{
public:
    Receiver() = default;
    virtual ~Receiver() { disconnectAll(); }

    // Connections belong to one object; copying a receiver copies none.
    Receiver(const Receiver&) {}
    Receiver& operator=(const Receiver&) { return *this; }

    void addSender(SenderBase* sender)
    {
        if (std::find(senders.begin(), senders.end(), sender) == senders.end())
            senders.push_back(sender);
    }

    // Called by a sender that forgets this receiver.
    void removeSender(SenderBase* sender)
    {
        const auto it = std::find(senders.begin(), senders.end(), sender);
        if (it != senders.end())
            senders.erase(it);
    }

    void disconnectAll()
    {
        // The sender leaves our list alone (alsoUnregister false) because we walk it.
        for (auto* sender : senders)
            sender->disconnect(this, false);
        senders.clear();
    }

    // Takes over every connection of `source` and leaves `source` with none.
    void takeConnectionsFrom(Receiver& source)
    {
        auto moved = std::move(source.senders);
        source.senders.clear();
        for (auto* sender : moved)
            sender->moveConnections(&source, this);
    }

    // Connects this receiver to everything `source` is connected to, with the same callbacks.
    void copyConnectionsFrom(Receiver& source)
    {
        const auto copied = source.senders;
        for (auto* sender : copied)
            sender->copyConnections(&source, this);
    }

    const std::vector<SenderBase*>& getSenders() const noexcept { return senders; }

private:
    std::vector<SenderBase*> senders;
};

template <typename... Args>
struct SenderEntry
{
    Receiver* receiver = nullptr; // null only while a disconnected entry awaits removal
    std::function<void(Args...)> callback;
};

// A signal: emission calls every connected callback synchronously, in
// connection order, on the emitting thread. No lock, no queue.
//
// Callbacks may disconnect receivers, destroy receivers, connect new ones or
// destroy this sender while it emits. Entries are then only marked dead, new
// ones wait in `pending`, and the storage is tidied when the outermost
// emission ends, so emission itself never allocates and never calls a moved
// or destroyed function object.
template <typename... Args>
class Sender : public SenderBase
{
public:
    using Entry = SenderEntry<Args...>;

    Sender() = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    ~Sender() override
    {
        // Emissions of this sender still running on this thread (it was destroyed by a callback).
        for (auto* scope = EmitScope::innermost(); scope != nullptr; scope = scope->outer)
            if (&scope->sender == this)
                scope->flag = true;
        unregisterAll(entries);
        unregisterAll(pending);
    }

    void connect(Receiver* receiver, std::function<void(Args...)> callback)
    {
        auto& target = emitDepth > 0 ? pending : entries;
        target.push_back(Entry { receiver, std::move(callback) });
        receiver->addSender(this);
    }

    // For a sender whose receivers do editor work: emitting it while this
    // thread holds `lock` is a fault the lock checks report, with `what`.
    void forbidEmissionUnder(std::mutex& lock, const char* what) noexcept
    {
        forbiddenLock = &lock;
        forbiddenWhat = what;
    }

    void operator()(Args... args)
    {
        if (forbiddenLock != nullptr)
            LockChecks::expectNotHeld(*forbiddenLock, forbiddenWhat);
        bool destroyed = false;
        EmitScope scope(*this, destroyed);

        // Entries connected during this emission are not called by it.
        const std::size_t count = entries.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            auto& entry = entries[i];
            if (entry.receiver == nullptr)
                continue;
            if (! entry.callback)
                throw std::bad_function_call();
            entry.callback(args...);
            if (destroyed)
                return;
        }
    }

    void disconnect(Receiver* receiver, bool alsoUnregister) override
    {
        if (emitDepth > 0)
        {
            for (auto& entry : entries)
                if (entry.receiver == receiver)
                    markDead(entry);
        }
        else
        {
            eraseEntriesOf(entries, receiver);
        }
        eraseEntriesOf(pending, receiver);

        if (alsoUnregister)
            receiver->removeSender(this);
    }

    void moveConnections(Receiver* from, Receiver* to) override
    {
        for (auto& entry : entries)
            if (entry.receiver == from)
                entry.receiver = to;
        for (auto& entry : pending)
            if (entry.receiver == from)
                entry.receiver = to;
        to->addSender(this);
    }

    void copyConnections(Receiver* from, Receiver* to) override
    {
        std::vector<std::function<void(Args...)>> copies;
        for (const auto& entry : entries)
            if (entry.receiver == from)
                copies.push_back(entry.callback);
        for (const auto& entry : pending)
            if (entry.receiver == from)
                copies.push_back(entry.callback);

        for (auto& callback : copies)
            connect(to, std::move(callback));
        to->addSender(this);
    }

    std::size_t getNumConnections() const noexcept
    {
        std::size_t n = 0;
        for (const auto& entry : entries)
            n += entry.receiver != nullptr ? 1 : 0;
        return n + pending.size();
    }

    // The live connections in order; for inspection and tests.
    std::vector<Receiver*> getConnectedReceivers() const
    {
        std::vector<Receiver*> result;
        for (const auto& entry : entries)
            if (entry.receiver != nullptr)
                result.push_back(entry.receiver);
        for (const auto& entry : pending)
            result.push_back(entry.receiver);
        return result;
    }

private:
    // Parameters emit from whichever thread the host calls them on, so several
    // threads may emit one sender at once: the running emissions are kept per
    // thread, and only the depth is shared. Connections still change on one
    // thread while nobody emits.
    struct EmitScope
    {
        EmitScope(Sender& s, bool& destroyed) : sender(s), flag(destroyed), outer(innermost())
        {
            innermost() = this;
            sender.emitDepth.fetch_add(1, std::memory_order_acq_rel);
        }

        ~EmitScope()
        {
            innermost() = outer;
            if (flag)
                return; // the sender is gone
            if (sender.emitDepth.fetch_sub(1, std::memory_order_acq_rel) == 1)
                sender.tidyAfterEmission();
        }

        static EmitScope*& innermost() noexcept
        {
            static thread_local EmitScope* top = nullptr;
            return top;
        }

        Sender& sender;
        bool& flag;
        EmitScope* const outer;
    };

    static void markDead(Entry& entry)
    {
        // Keep the callback alive: it may be the one running right now.
        entry.receiver = nullptr;
    }

    static void eraseEntriesOf(std::vector<Entry>& list, Receiver* receiver)
    {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [receiver](const Entry& e) { return e.receiver == receiver; }),
                   list.end());
    }

    void tidyAfterEmission()
    {
        eraseEntriesOf(entries, nullptr);
        if (! pending.empty())
        {
            for (auto& entry : pending)
                entries.push_back(std::move(entry));
            pending.clear();
        }
    }

    void unregisterAll(std::vector<Entry>& list)
    {
        for (auto& entry : list)
            if (entry.receiver != nullptr)
                entry.receiver->removeSender(this);
        list.clear();
    }

    std::vector<Entry> entries;
    std::vector<Entry> pending;
    std::atomic<int> emitDepth { 0 }; // running emissions on all threads
    std::mutex* forbiddenLock = nullptr;
    const char* forbiddenWhat = nullptr;
};
} // namespace KZ
