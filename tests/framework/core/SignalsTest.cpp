/*
 * Pins down how Sender and Receiver keep their two lists in step: a sender holds ordered
 * connections to receivers, and a receiver holds the senders it is connected to. Calling the
 * sender runs the callbacks in connection order. Either side may be destroyed first and must
 * remove itself from the other. The later tests change connections while an emission is running,
 * from inside callbacks, and emit from several threads at once.
 */
#include "framework/core/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using KZ::Receiver;
using KZ::Sender;

namespace
{
// Counts entries instead of testing for presence, so a sender registered twice with one receiver
// shows up as 2.
size_t countOf(const Receiver& r, const KZ::SenderBase* s)
{
    size_t n = 0;
    for (auto* x : r.getSenders())
        n += x == s ? 1 : 0;
    return n;
}
} // namespace

TEST(Signals, TwoConnectionsOfOneReceiverBothRunInOrderAndDisconnectRemovesBoth)
{
    Sender<int> sender;
    Receiver receiver;
    std::vector<std::string> calls;
    sender.connect(&receiver, [&](int v) { calls.push_back("a" + std::to_string(v)); });
    sender.connect(&receiver, [&](int v) { calls.push_back("b" + std::to_string(v)); });
    // Two connections share one entry in the receiver's list, so a single disconnect has to clear
    // both connections and that entry.
    EXPECT_EQ(countOf(receiver, &sender), 1u);

    sender(7);
    EXPECT_EQ(calls, (std::vector<std::string> { "a7", "b7" }));

    sender.disconnect(&receiver, true);
    EXPECT_EQ(sender.getNumConnections(), 0u);
    EXPECT_EQ(countOf(receiver, &sender), 0u);
    sender(8);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(Signals, ReferencesStayReferences)
{
    Sender<int, std::string&> sender;
    Receiver receiver;
    // The second parameter is a reference, so both emissions append to the caller's string: "x"
    // becomes "x3", then "x34". A copy made on the way would leave it at "x".
    sender.connect(&receiver, [](int v, std::string& out) { out += std::to_string(v); });
    std::string text = "x";
    sender(3, text);
    sender(4, text);
    EXPECT_EQ(text, "x34");
}

TEST(Signals, DestroyingEitherSideFirstLeavesTheOtherClean)
{
    // Receiver first.
    {
        auto sender = std::make_unique<Sender<>>();
        Receiver survivor;
        int deadCalls = 0, liveCalls = 0;
        {
            Receiver doomed;
            sender->connect(&doomed, [&] { ++deadCalls; });
            sender->connect(&survivor, [&] { ++liveCalls; });
        }
        // doomed has left scope, and its destructor removed its connection from the sender.
        EXPECT_EQ(sender->getConnectedReceivers(), std::vector<Receiver*> { &survivor });
        (*sender)();
        EXPECT_EQ(deadCalls, 0);
        EXPECT_EQ(liveCalls, 1);
        sender.reset(); // must not touch the dead receiver's list
        EXPECT_TRUE(survivor.getSenders().empty());
    }
    // Sender first.
    {
        // The receivers outlive both senders. a is connected twice to one sender and once to the
        // other, so its list only empties if both destructors clear their entry.
        Receiver a, b;
        {
            Sender<int> sender;
            Sender<> other;
            sender.connect(&a, [](int) {});
            sender.connect(&b, [](int) {});
            sender.connect(&a, [](int) {});
            other.connect(&a, [] {});
        }
        EXPECT_TRUE(a.getSenders().empty());
        EXPECT_TRUE(b.getSenders().empty());
    }
}

TEST(Signals, EmptySenderEmitsNothingAndEmptyCallbackThrowsAfterEarlierEntries)
{
    Sender<> quiet;
    EXPECT_NO_THROW(quiet());

    Sender<> sender;
    Receiver receiver;
    int before = 0, after = 0;
    sender.connect(&receiver, [&] { ++before; });
    // An empty function is accepted when connecting and throws only when called. The exception
    // ends the emission, so the third callback does not run.
    sender.connect(&receiver, std::function<void()>());
    sender.connect(&receiver, [&] { ++after; });
    EXPECT_THROW(sender(), std::bad_function_call);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    // The sender is still usable after the exception.
    sender.disconnect(&receiver, true);
    Receiver other;
    // This connection takes part in the very next emission, so the one cut short by the exception
    // is not still counted as running.
    sender.connect(&other, [&] { ++after; });
    sender();
    EXPECT_EQ(after, 1);
}

TEST(Signals, CopyAndMoveConnectionsKeepOrderAndRegisterOnce)
{
    Sender<> sender;
    Receiver a, b, c;
    std::string trace;
    sender.connect(&a, [&] { trace += "1"; });
    sender.connect(&c, [&] { trace += "2"; });
    sender.connect(&a, [&] { trace += "3"; });

    // Copies go to the end in their original order and the connections of a stay. The callbacks 1,
    // 2, 3 are followed by b's copies of 1 and 3, which gives "12313".
    sender.copyConnections(&a, &b);
    EXPECT_EQ(sender.getConnectedReceivers(), (std::vector<Receiver*> { &a, &c, &a, &b, &b }));
    EXPECT_EQ(countOf(b, &sender), 1u);
    sender();
    EXPECT_EQ(trace, "12313");

    Sender<> moving;
    Receiver d, e;
    moving.connect(&d, [] {});
    moving.connect(&c, [] {});
    // Unlike copying, moving replaces the receiver in place, so e takes the first position ahead
    // of c.
    moving.moveConnections(&d, &e);
    EXPECT_EQ(moving.getConnectedReceivers(), (std::vector<Receiver*> { &e, &c }));
    EXPECT_EQ(countOf(d, &moving), 1u); // left for the mover to clear
    EXPECT_EQ(countOf(e, &moving), 1u);
}

TEST(Signals, ReceiverHandOverMovesEveryConnectionAndEmptiesTheSource)
{
    Sender<int> sender;
    int sum = 0;
    auto source = std::make_unique<Receiver>();
    sender.connect(source.get(), [&](int v) { sum += v; });
    Receiver target;
    // Works from the receiver's side: the sender's connection is redirected to target and the
    // source's list is emptied. Destroying the source afterwards therefore cannot remove the moved
    // connection, and the emission of 5 still reaches sum.
    target.takeConnectionsFrom(*source);
    EXPECT_TRUE(source->getSenders().empty());
    source.reset();
    sender(5);
    EXPECT_EQ(sum, 5);
    EXPECT_EQ(sender.getConnectedReceivers(), std::vector<Receiver*> { &target });
}

// GUI handlers change connections from inside callbacks; emission must survive it.
TEST(Signals, CallbacksMayDisconnectDestroyOrConnectDuringEmission)
{
    // A callback destroys a receiver connected behind it: that receiver is not called.
    {
        Sender<> sender;
        Receiver first;
        auto second = std::make_unique<Receiver>();
        int secondCalls = 0;
        // The connection disappears while the sender is still going through its list, so the loop
        // must notice the removal before reaching it.
        sender.connect(&first, [&] { second.reset(); });
        sender.connect(second.get(), [&] { ++secondCalls; });
        sender();
        EXPECT_EQ(secondCalls, 0);
        EXPECT_EQ(sender.getNumConnections(), 1u);
    }
    // A receiver destroys itself inside its own callback, then others still run.
    {
        Sender<> sender;
        auto self = std::make_unique<Receiver>();
        Receiver other;
        int otherCalls = 0;
        // The receiver goes while its own callback is still running, so the emission has to carry
        // on to other without relying on the removed entry.
        sender.connect(self.get(), [&] { self.reset(); });
        sender.connect(&other, [&] { ++otherCalls; });
        sender();
        EXPECT_EQ(otherCalls, 1);
        sender();
        EXPECT_EQ(otherCalls, 2);
    }
    // A callback disconnects everything, then connects a new receiver: the new one
    // waits for the next emission.
    {
        Sender<> sender;
        Receiver a, b, late;
        int bCalls = 0, lateCalls = 0;
        // After a and b are disconnected, late is the only connection left. It was added during
        // the emission, so the first call leaves lateCalls at 0 and the second raises it to 1.
        sender.connect(&a, [&] {
            sender.disconnect(&a, true);
            sender.disconnect(&b, true);
            sender.connect(&late, [&] { ++lateCalls; });
        });
        sender.connect(&b, [&] { ++bCalls; });
        sender();
        EXPECT_EQ(bCalls, 0);
        EXPECT_EQ(lateCalls, 0);
        EXPECT_TRUE(a.getSenders().empty());
        sender();
        EXPECT_EQ(lateCalls, 1);
        EXPECT_EQ(sender.getConnectedReceivers(), std::vector<Receiver*> { &late });
    }
    // A nested emission of the same sender, and the sender destroyed by its own callback.
    {
        auto sender = std::make_unique<Sender<int>>();
        Receiver r, behind;
        int depthSeen = 0, behindCalls = 0;
        // Calls nest at depths 0, 1 and 2, and the innermost destroys the sender. The two outer
        // emissions then resume without a sender and must stop there. Since r comes before behind
        // at every depth, behind is not called at all.
        sender->connect(&r, [&](int depth) {
            depthSeen = std::max(depthSeen, depth);
            if (depth < 2)
                (*sender)(depth + 1);
            else
                sender.reset();
        });
        sender->connect(&behind, [&](int) { ++behindCalls; });
        (*sender)(0);
        EXPECT_EQ(depthSeen, 2);
        EXPECT_EQ(sender, nullptr);
        EXPECT_EQ(behindCalls, 0);
        EXPECT_TRUE(r.getSenders().empty());
        EXPECT_TRUE(behind.getSenders().empty());
    }
}

// A parameter's sender is emitted from the audio thread and from the host's
// other threads at once. Afterwards no emission may count as still running: a
// connection then must take part in the next emission at once.
TEST(Signals, ConcurrentEmissionsLeaveTheSenderIdle)
{
    Sender<int> sender;
    Receiver counting, late;
    // Atomic because four threads run the callback at once. Relaxed order is enough, as the total
    // is read only after the threads are joined.
    std::atomic<int> calls { 0 };
    sender.connect(&counting, [&](int) { calls.fetch_add(1, std::memory_order_relaxed); });

    constexpr int perThread = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                sender(i);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(calls.load(), 4 * perThread);

    int lateCalls = 0;
    // If one of the 80000 emissions were still counted as running, this connection would be held
    // back and lateCalls would stay 0.
    sender.connect(&late, [&](int) { ++lateCalls; });
    sender(0);
    EXPECT_EQ(lateCalls, 1);
}
