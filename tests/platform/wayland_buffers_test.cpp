// Tests of the bookkeeping of a Wayland window's buffers: which one is drawn into, what each lacks,
// and what a release brings back when presents found none free.
#include "platform/backend/wayland_buffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests drive BufferBook by itself, with no compositor. A round is pick() for a buffer,
// committed() with the areas drawn, and later released() when the compositor is done with it. A
// commit makes its buffer busy, front and up to date, and adds the drawn areas to what the other
// one lacks. When pick() gives -1, owe() stores the present, and the next release returns it.
constexpr Rect kContent{0, 0, 100, 80};
// This and kB lie inside kContent and do not touch, so neither can absorb the other in a list of
// areas.
constexpr Rect kA{10, 10, 5, 5};
constexpr Rect kB{50, 40, 8, 8};

BufferBook twoBuffers() {
    BufferBook book;
    book.added(0, kContent);
    book.added(1, kContent);
    return book;
}

TEST(WaylandBuffers, EachPresentGoesToTheFreeBufferAndTheOtherLearnsWhatItLacks) {
    BufferBook book = twoBuffers();
    EXPECT_TRUE(book.whole()) << "new buffers are shown whole";
    ASSERT_EQ(book.pick(), 0);
    EXPECT_EQ(book.stale(0), std::vector<Rect>{kContent}) << "a new buffer lacks everything";
    EXPECT_TRUE(book.barStale(0));
    const std::vector<Rect> first{kA};
    // The commit clears all that buffer 0 lacked, not just kA, so whoever draws must have brought
    // the whole buffer up to date first.
    book.committed(0, first);
    EXPECT_FALSE(book.whole());
    EXPECT_EQ(book.front(), 0);
    EXPECT_TRUE(book.busy(0));
    EXPECT_TRUE(book.stale(0).empty());
    EXPECT_FALSE(book.barStale(0));

    ASSERT_EQ(book.pick(), 1) << "the shown buffer is the compositor's";
    const std::vector<Rect> second{kB};
    book.committed(1, second);
    EXPECT_EQ(book.front(), 1);
    EXPECT_EQ(book.stale(0), std::vector<Rect>{kB}) << "the first buffer lacks what the second shows";
    EXPECT_TRUE(book.stale(1).empty());

    EXPECT_TRUE(book.released(0).areas.empty());
    EXPECT_EQ(book.pick(), 0);
}

TEST(WaylandBuffers, TheFrontBufferIsPreferredWhenBothAreFree) {
    BufferBook book = twoBuffers();
    book.committed(0, {});
    book.committed(1, {});
    // Buffer 0 is released last and has the lower number, so picking 1 can only follow from its
    // being the front buffer.
    book.released(1);
    book.released(0);
    EXPECT_EQ(book.pick(), 1) << "drawing into the front buffer needs nothing copied";
}

// Presents that find every buffer busy are owed; the first release hands them back once, and a
// bar owed with them comes along with the present that answers.
TEST(WaylandBuffers, PresentsWhileBothAreBusyAreOwedUntilARelease) {
    struct Case {
        const char* name;
        std::vector<Rect> areas;
        bool bar;
        std::vector<Rect> expectedAreas;
        bool expectedBar;
    };
    // In the last case the small area spans 11 to 13 both ways, inside kA's 10 to 15, so it adds
    // nothing.
    const std::vector<Case> cases{
        {"areas only", {kA, kB}, false, {kA, kB}, false},
        {"the bar only", {}, true, {}, true},
        {"areas and the bar: the areas' present brings the bar", {kA}, true, {kA}, false},
        {"an area inside another is owed once", {kA, {11, 11, 2, 2}}, false, {kA}, false},
    };
    for (const Case& c : cases) {
        BufferBook book = twoBuffers();
        book.committed(0, {});
        book.committed(1, {});
        ASSERT_EQ(book.pick(), -1) << c.name;
        book.owe(c.areas, c.bar);
        const BufferBook::Owed owed = book.released(0);
        EXPECT_EQ(owed.areas, c.expectedAreas) << c.name;
        // This is false when areas are owed too: a bar reported as well would be drawn twice.
        EXPECT_EQ(owed.bar, c.expectedBar) << c.name;
        const BufferBook::Owed again = book.released(1);
        EXPECT_TRUE(again.areas.empty() && !again.bar) << c.name << ": owed twice";
    }
}

TEST(WaylandBuffers, ASingleBufferIsDrawnIntoEvenWhileShown) {
    BufferBook book;
    book.added(0, kContent);
    book.committed(0, {});
    EXPECT_TRUE(book.busy(0));
    // With two buffers, both busy, pick() gives -1; a lone buffer is the exception.
    EXPECT_EQ(book.pick(), 0) << "no release may ever come for the only buffer";
}

TEST(WaylandBuffers, ABarChangeIsLackedByEveryBufferUntilEachIsDrawn) {
    BufferBook book = twoBuffers();
    book.committed(0, {});
    book.committed(1, {});
    book.barChanged();
    EXPECT_TRUE(book.barStale(0));
    EXPECT_TRUE(book.barStale(1));
    book.released(0);
    // Drawing buffer 0 settles the bar for that buffer alone.
    book.committed(0, {});
    EXPECT_FALSE(book.barStale(0));
    EXPECT_TRUE(book.barStale(1));
}

TEST(WaylandBuffers, DroppedBuffersForgetEverythingOwed) {
    BufferBook book = twoBuffers();
    book.committed(0, {});
    book.committed(1, {});
    book.owe(std::vector<Rect>{kA}, true);
    book.dropped();
    EXPECT_TRUE(book.whole());
    EXPECT_EQ(book.front(), -1);
    EXPECT_EQ(book.pick(), -1) << "no buffers are left";
    book.added(0, kContent);
    book.added(1, kContent);
    // The buffers are new but the numbers are the same, so anything still owed from before the
    // drop would surface here.
    const BufferBook::Owed owed = book.released(0);
    EXPECT_TRUE(owed.areas.empty() && !owed.bar);
    EXPECT_EQ(book.pick(), 0);
}

}  // namespace
