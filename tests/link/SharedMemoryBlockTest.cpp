/*
 * Checks the shared segment that carries audio and positions between processes: its layout, first
 * contents, permissions and behaviour when another holder interferes. A SharedMemoryBlock takes a
 * configuration and points its objects into the mapping, while the Segment functions read and
 * write the header through the base address. The header takes 16384 bytes; after it come the
 * objects in group order, with four blocks of 4096 floats apiece for audio, azimuth, elevation and
 * distance. Several blocks opened under one name share the same memory, which the tests use to
 * play two processes.
 */
#include "LinkTestSupport.h"

#include "link/SharedMemoryBlock.h"
#include "link/SharedSegmentLayout.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace LinkTest;
namespace Segment = Link::Segment;

namespace
{
// One group per number, so { 1, 0, 2 } gives three groups with the middle one empty. The block
// under test fills in the sample pointers.
Link::InstanceConfig groupsOf(std::vector<int> objectsPerGroup)
{
    Link::InstanceConfig config;
    for (const int n : objectsPerGroup)
    {
        Link::InstanceConfig::Group group;
        group.objects.resize(static_cast<std::size_t>(n));
        config.groups.push_back(group);
    }
    return config;
}

// Removes the segment name however the test ends.
struct SegmentName
{
    explicit SegmentName(std::string pipe) : pipeName(std::move(pipe)) {}
    // Declared ahead of the block in a test, this is destroyed after it. Removing a name does not
    // disturb mappings that still exist.
    ~SegmentName() { SharedMemoryBlock::removeSegment(full()); }
    std::string full() const { return "NSDKSHAREDMEM" + pipeName; }
    std::string pipeName;
};

std::size_t offsetOf(const SharedMemoryBlock& block, const float* p)
{
    // Subtracts char pointers to get bytes; the offsets checked below are bytes, not floats.
    return static_cast<std::size_t>(reinterpret_cast<const char*>(p) - static_cast<const char*>(block.getBase()));
}
} // namespace

TEST(SharedMemoryBlock, OneGroupOfTwoObjectsHasTheDocumentedLayout)
{
    SegmentName name(uniqueName("seg"));
    SharedMemoryBlock block(name.pipeName, groupsOf({ 2 }));
    ASSERT_TRUE(block.isValid()) << block.getError();
    EXPECT_EQ(block.getName(), name.full());
    // 16384 for the header plus 2 objects of 4 * 4096 * 4 = 65536 bytes gives 147456.
    EXPECT_EQ(block.getSizeBytes(), 147456u);
    EXPECT_EQ(Platform::SharedMemorySegment::sizeOf(name.full()), 147456);

    const auto& objects = block.getConfig().groups[0].objects;
    EXPECT_EQ(offsetOf(block, objects[0].audio), 16384u);
    // The second object starts one whole object after the first: 16384 + 65536 = 81920.
    EXPECT_EQ(offsetOf(block, objects[1].audio), 81920u);
    EXPECT_EQ(offsetOf(block, objects[1].azimuth), 81920u + 16384u);
    EXPECT_EQ(offsetOf(block, objects[1].elevation), 81920u + 32768u);
    EXPECT_EQ(offsetOf(block, objects[1].distance), 81920u + 49152u);

    for (const auto& object : objects)
        for (int i = 0; i < Segment::blockSamples; ++i)
        {
            // Distance starts at 1.5, the other three at zero. ASSERT ends the test at the first
            // wrong sample instead of reporting thousands.
            ASSERT_EQ(object.distance[i], 1.5f);
            ASSERT_EQ(object.audio[i], 0.0f);
            ASSERT_EQ(object.azimuth[i], 0.0f);
            ASSERT_EQ(object.elevation[i], 0.0f);
        }

    // Groups follow each other with no gap; no objects gives the bare header.
    SegmentName other(uniqueName("seg"));
    SharedMemoryBlock spread(other.pipeName, groupsOf({ 1, 0, 2 }));
    ASSERT_TRUE(spread.isValid());
    // The empty group takes no room, so the third group starts right after the first one's single
    // object.
    EXPECT_EQ(offsetOf(spread, spread.getConfig().groups[2].objects[0].audio), 16384u + 65536u);
    SegmentName empty(uniqueName("seg"));
    EXPECT_EQ(SharedMemoryBlock(empty.pipeName, groupsOf({})).getSizeBytes(), 16384u);
}

TEST(SharedMemoryBlock, SecondHolderReZeroesAndNeverShrinksTheObject)
{
    SegmentName name(uniqueName("seg"));
    SharedMemoryBlock server(name.pipeName, groupsOf({ 2 }));
    ASSERT_TRUE(server.isValid());
    // Leaves marks in an audio block, a distance block and the header, so the second holder's wipe
    // can be seen in all three.
    server.getConfig().groups[0].objects[1].audio[7] = 0.25f;
    server.getConfig().groups[0].objects[0].distance[0] = 9.0f;
    Segment::storeFill(server.getBase(), 100);

    SharedMemoryBlock client(name.pipeName, groupsOf({ 2 }));
    ASSERT_TRUE(client.isValid());
    EXPECT_EQ(server.getConfig().groups[0].objects[1].audio[7], 0.0f); // same memory, wiped
    EXPECT_EQ(client.getConfig().groups[0].objects[0].distance[0], 1.5f);
    EXPECT_EQ(Segment::loadFill(server.getBase()), 0);

    // A holder that wants less leaves the object at its size: the other mapping stays whole.
    SharedMemoryBlock smaller(name.pipeName, groupsOf({ 1 }));
    ASSERT_TRUE(smaller.isValid());
    EXPECT_EQ(Platform::SharedMemorySegment::sizeOf(name.full()), 147456);
    // The last float of the object: 81920 + 49152 + 4095 * 4 = 147452, and 4 more bytes reach the
    // end. One object needs 81920 bytes, so a shrink to that size would have cut this off.
    EXPECT_EQ(server.getConfig().groups[0].objects[1].distance[4095], 1.5f);
}

TEST(SharedMemoryBlock, ObjectsAreOwnerOnlyAndForeignOrOversizedOnesAreRefused)
{
    SegmentName name(uniqueName("seg"));
    {
        SharedMemoryBlock block(name.pipeName, groupsOf({ 1 }));
        ASSERT_TRUE(block.isValid());
        // shm_open wants a leading slash, which the block's own name does not carry. Without
        // O_CREAT the mode argument has no effect.
        const int fd = ::shm_open(("/" + name.full()).c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        ::close(fd);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // The destructor of the name removes it a second time, so removing a name that is gone must do
    // no harm.
    SharedMemoryBlock::removeSegment(name.full());

    // An object others may open (as a planted one would be) is not used.
    SegmentName planted(uniqueName("seg"));
    // O_EXCL makes sure the object is newly made here. The wider mode is set afterwards with
    // fchmod, because the umask would strip bits from a mode given at creation.
    const int fd = ::shm_open(("/" + planted.full()).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::fchmod(fd, 0666);
    ::close(fd);
    SharedMemoryBlock refused(planted.pipeName, groupsOf({ 1 }));
    EXPECT_FALSE(refused.isValid());
    // A refused block keeps its configuration but leaves base and sample pointers null, so a
    // caller has to ask isValid before using them.
    EXPECT_EQ(refused.getBase(), nullptr);
    EXPECT_EQ(refused.getConfig().groups[0].objects[0].audio, nullptr);

    SegmentName big(uniqueName("seg"));
    // 257 objects in total are too many, and the refusal must come before the object is made: the
    // size query below answers -1 for a name that does not exist.
    SharedMemoryBlock tooMany(big.pipeName, groupsOf({ 200, 57 }));
    EXPECT_FALSE(tooMany.isValid());
    EXPECT_EQ(tooMany.getConfig().groups[1].objects[0].distance, nullptr);
    EXPECT_EQ(Platform::SharedMemorySegment::sizeOf(big.full()), -1); // nothing was created
}

TEST(SharedSegment, WriterDropsWhatDoesNotFitAndReaderClampsTheFill)
{
    SegmentName name(uniqueName("seg"));
    SharedMemoryBlock block(name.pipeName, groupsOf({ 2 }));
    ASSERT_TRUE(block.isValid());
    const auto& objects = block.getConfig().groups[0].objects;

    std::vector<float> samples(300, 0.5f);
    int fill = 4000;
    const int written = Segment::appendToBlock(objects[0].audio, fill, samples.data(), 300, 2.0f);
    // From 4000 there is room for 4096 - 4000 = 96 samples; the other 204 are dropped.
    EXPECT_EQ(written, 96);
    Segment::storeFill(block.getBase(), fill + written);
    EXPECT_EQ(Segment::loadFill(block.getBase()), 4096);
    // The gain is applied on the way in: 0.5 * 2.0.
    EXPECT_EQ(objects[0].audio[4095], 1.0f);
    // The next block (azimuth) and the next object are untouched.
    EXPECT_EQ(objects[0].azimuth[0], 0.0f);
    EXPECT_EQ(objects[1].audio[0], 0.0f);
    // A full block, a fill far past the end and a negative count must all write nothing; the room
    // left is never taken as a negative number.
    EXPECT_EQ(Segment::appendToBlock(objects[0].audio, 4096, samples.data(), 300), 0);
    EXPECT_EQ(Segment::appendToBlock(objects[0].audio, 99999, samples.data(), 300), 0);
    EXPECT_EQ(Segment::appendToBlock(objects[0].audio, 0, samples.data(), -3), 0);

    // Another process may store anything there; a reader never trusts it.
    for (const auto& [raw, seen] : { std::pair { 99999, 4096 }, { -5, 0 }, { 17, 17 } })
    {
        // Goes around storeFill and puts the raw int at the very start of the segment, where the
        // fill lives. Reading limits it to 0 through 4096.
        std::memcpy(block.getBase(), &raw, sizeof(raw));
        EXPECT_EQ(Segment::loadFill(block.getBase()), seen) << raw;
    }

    // Needs more than 32 bits, so a cut to an int would show; the negative delay does the same for
    // the sign.
    Segment::storeInt64(block.getBase(), Segment::positionOffset, 123456789012LL);
    Segment::storeInt64(block.getBase(), Segment::delayOffset, -64);
    EXPECT_EQ(Segment::loadInt64(block.getBase(), Segment::positionOffset), 123456789012LL);
    EXPECT_EQ(Segment::loadInt64(block.getBase(), Segment::delayOffset), -64);
}

// Another process (or one that crashed half-way) shrinks the object under a
// mapping: the next touch past the new end must not end this process.
TEST(SharedMemoryBlock, AnObjectShrunkUnderItsMappingReadsZerosInsteadOfEndingTheProcess)
{
    SegmentName name(uniqueName("seg"));
    SharedMemoryBlock block(name.pipeName, groupsOf({ 2 }));
    ASSERT_TRUE(block.isValid()) << block.getError();
    // Kept across the shrink on purpose: this address lies 81920 bytes into the mapping, past the
    // new end.
    auto* audio = block.getConfig().groups[0].objects[1].audio;
    audio[10] = 0.5f;
    Segment::storeFill(block.getBase(), 64);
    EXPECT_FALSE(block.wasShrunk());

    const int fd = ::shm_open(("/" + name.full()).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // The mapping keeps its addresses but has no memory behind them now, header included; a touch
    // raises SIGBUS, which would normally end the process.
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ::close(fd);

    // Header and blocks alike: reads give zeros, writes stay in this process.
    EXPECT_EQ(Segment::loadFill(block.getBase()), 0);
    EXPECT_EQ(audio[10], 0.0f);
    // Asked after the two reads, as those are what runs into the missing pages.
    EXPECT_TRUE(block.wasShrunk());
    audio[10] = 0.25f;
    EXPECT_EQ(audio[10], 0.25f);
    // The write above went to memory of this process alone: the shared object has not grown back.
    EXPECT_EQ(Platform::SharedMemorySegment::sizeOf(name.full()), 0);
}
