// Wait sources: descriptors beside the display's, slept on in the one poll and serviced there.
#include "toolkit_fixture.h"

#include "platform/testing/memory_display.h"
#include "platform/toolkit/exec.h"
#include "platform/toolkit/wait_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace toolkit_test {
namespace {

// A pipe whose readable end is the source's one descriptor; ready reads it and sets the signal.
class PipeSource : public WaitSource {
public:
    explicit PipeSource(uint32_t signal) : signal_(signal) {
        EXPECT_EQ(pipe2(ends_, O_NONBLOCK | O_CLOEXEC), 0);
        addWaitSource(this);
    }
    ~PipeSource() override {
        removeWaitSource(this);
        close(ends_[0]);
        close(ends_[1]);
    }
    void write() { EXPECT_EQ(::write(ends_[1], "x", 1), 1); }

    bool prepare(std::vector<pollfd>& fds) override {
        ++prepares;
        fds.push_back(pollfd{ends_[0], POLLIN, 0});
        if (!signalWhilePreparing) return false;
        signalWhilePreparing = false;
        Signal(signal_);
        return true;
    }
    void ready(std::span<const pollfd> fds) override {
        ++readies;
        ASSERT_EQ(fds.size(), 1u);
        EXPECT_EQ(fds[0].fd, ends_[0]);
        if (!(fds[0].revents & POLLIN)) return;
        char byte;
        while (read(ends_[0], &byte, 1) == 1) ++bytes;
        Signal(signal_);
    }

    int prepares = 0;
    int readies = 0;
    int bytes = 0;
    bool signalWhilePreparing = false;

private:
    int ends_[2] = {-1, -1};
    uint32_t signal_;
};

class WaitSources : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        bit = AllocSignal();
        ASSERT_GE(bit, 0);
    }
    void TearDown() override {
        FreeSignal(bit);
        ToolkitTest::TearDown();
    }
    uint32_t mask() const { return 1u << bit; }
    int bit = -1;
};

TEST_F(WaitSources, AReadyDescriptorIsServicedInTheWaitAndItsSignalEndsIt) {
    PipeSource source(mask());
    // Where the program would sleep, the "bus" sends a byte.
    boundedIdleStep([&](int n) {
        if (n == 0) source.write();
    });
    EXPECT_EQ(Wait(mask()), mask());
    EXPECT_EQ(source.bytes, 1);
    EXPECT_GE(source.readies, 1);
}

TEST_F(WaitSources, WorkHandledBeforeTheSleepIsLookedAtInsteadOfSleeping) {
    PipeSource source(mask());
    source.signalWhilePreparing = true;
    // The display is flushed once, as before every sleep; the step it runs does nothing.
    boundedIdleStep([](int) {}, 1);
    EXPECT_EQ(Wait(mask()), mask());
    // The signal set while preparing ended the wait before any poll.
    EXPECT_EQ(source.prepares, 1);
    EXPECT_EQ(source.readies, 0);
}

TEST_F(WaitSources, ARemovedSourceIsNeitherPolledNorServiced) {
    auto source = std::make_unique<PipeSource>(mask());
    source->write();
    removeWaitSource(source.get());
    boundedIdleStep([&](int n) {
        if (n == 1) Signal(mask());
    });
    EXPECT_EQ(Wait(mask()), mask());
    EXPECT_EQ(source->prepares, 0);
    EXPECT_EQ(source->readies, 0);
}

// A display whose socket would not take all it was given sleeps until the socket can be written
// again, not until something arrives: with no input at all, the wait wakes, the requests go out
// and their answer (a byte on a source's pipe) ends it. A watchdog wakes a sleep that asked only
// for input.
TEST_F(WaitSources, ADisplayWithRequestsLeftWakesTheSleepOnceItCanWrite) {
    testSetIdleStep({});
    MemoryDisplay* shown = memoryDisplay();
    ASSERT_NE(shown, nullptr);
    // A wake the set-up's steps left would end the first sleep by itself.
    uint64_t stale = 0;
    [[maybe_unused]] const ssize_t drained = ::read(shown->descriptor(), &stale, sizeof stale);
    PipeSource answer(mask());
    shown->holdUnsent([&] { answer.write(); });
    std::mutex guard;
    std::condition_variable ended;
    bool waited = false, watchdogWoke = false;
    std::thread watchdog([&] {
        std::unique_lock lock(guard);
        if (ended.wait_for(lock, std::chrono::seconds(3), [&] { return waited; })) return;
        watchdogWoke = true;
        const uint64_t one = 1;
        EXPECT_EQ(::write(shown->descriptor(), &one, sizeof one), 8);
    });
    EXPECT_EQ(Wait(mask()), mask());
    {
        std::lock_guard lock(guard);
        waited = true;
    }
    ended.notify_one();
    watchdog.join();
    EXPECT_FALSE(watchdogWoke) << "the sleep waited for input while requests were left to send";
    EXPECT_FALSE(shown->wantsWrite());
}

}  // namespace
}  // namespace toolkit_test
