// Shared set-up for the toolkit tests: an opened toolkit, objects disposed after each test,
// small GIF pictures on disk, pixel comparisons and a bounded idle step for Wait.
#pragma once

#include "platform/testing/testing.h"
#include "platform/toolkit/intuition.h"
#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/wait.h"

#include "support/gif_writer.h"
#include "support/temp_folder.h"
#include "support/toolkit_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolkit_test {

namespace fs = std::filesystem;

// Built by appending: GCC 12 warns falsely (-Wrestrict) about a literal + std::string at -O3.
inline std::string describe(Rect r) {
    std::string text = "{";
    text += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
            std::to_string(r.h) + "}";
    return text;
}

// A picture of four colours in diagonal bands, so that a shifted copy shows; `shift` moves the
// bands, giving a different picture of the same size.
inline gifwriter::Picture bandedPicture(int width, int height, int shift = 0) {
    gifwriter::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.palette = {{0x20, 0x40, 0x60}, {0xf0, 0x10, 0x10}, {0x10, 0xe0, 0x30}, {0x30, 0x30, 0xf0}};
    picture.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>((x + 2 * y + shift) % 4);
    return picture;
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Another suite in this program may have closed the font; opening again is cheap.
        std::string error;
        ASSERT_TRUE(openToolkit(&error)) << error;
        // A Wait that would sleep fails the test instead of hanging it; tests that feed input
        // while the program sleeps install their own step.
        boundedIdleStep([](int) {}, 0);
        testFailCreation("", 0);
        if (uint32_t left = PendingSignals()) Wait(left);
        folder_ = std::make_unique<TempFolder>("pellmark-toolkit");
    }

    void TearDown() override {
        testSetIdleStep({});
        testFailCreation("", 0);
        // Windows first (they own their trees), then pictures, as the program does.
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) DisposeObject(*it);
        for (Object* o : loose_) DisposeObject(o);
        for (Object* o : pictures_) DisposeObject(o);
        windows_.clear();
        loose_.clear();
        pictures_.clear();
        if (uint32_t left = PendingSignals()) Wait(left);
        folder_.reset();
    }

    std::string path(const std::string& name) const { return (folder_->path() / name).string(); }
    // For a child that ends the process itself (a death test): nothing else would remove it.
    void removeFolder() { folder_.reset(); }

    std::string writeGif(const std::string& name, const gifwriter::Picture& picture) const {
        const std::string file = path(name);
        gifwriter::writeFile(file, gifwriter::encode(picture).bytes);
        return file;
    }

    // A bitmap image of the given size, disposed after the windows.
    Object* picture(int width, int height, int shift = 0) {
        std::string name = "p";  // appended to, not "p" + ...: see describe()
        name += std::to_string(pictures_.size()) + ".gif";
        const std::string file = writeGif(name, bandedPicture(width, height, shift));
        Object* image = NewObject(BITMAP_GetClass(), nullptr, {{BITMAP_SourceFile, file.c_str()}});
        EXPECT_NE(image, nullptr) << file;
        if (image) pictures_.push_back(image);
        return image;
    }

    // Objects that end up in a window are disposed with it; the rest are handed to keep().
    static Object* button(std::initializer_list<TagItem> tags) {
        return NewObject(nullptr, "button.gadget", tags);
    }
    // A plain picture button: no bevel, no text, exactly the picture's size (32 × 32 for null).
    static Object* pictureButton(Object* image, uint16_t id = 0) {
        return button(
            {{GA_ID, id}, {BUTTON_BevelStyle, BVS_NONE}, {BUTTON_Transparent, 1}, {GA_Image, image}});
    }
    static Object* group(bool vertical, bool spaceOuter, std::initializer_list<Object*> children,
                         std::initializer_list<TagItem> extra = {}) {
        Object* g = NewObject(LAYOUT_GetClass(), nullptr,
                              {{LAYOUT_Orientation, vertical ? LAYOUT_ORIENT_VERT : LAYOUT_ORIENT_HORIZ},
                               {LAYOUT_SpaceOuter, spaceOuter ? 1 : 0}});
        SetAttrs(g, TagList(extra.begin(), extra.size()));
        for (Object* child : children) SetAttrs(g, {{LAYOUT_AddChild, child}});
        return g;
    }
    Object* window(Object* root, std::initializer_list<TagItem> extra = {}) {
        Object* w =
            NewObject(WINDOW_GetClass(), nullptr, {{WA_Title, "toolkit test"}, {WINDOW_Layout, root}});
        SetAttrs(w, TagList(extra.begin(), extra.size()));
        if (w) windows_.push_back(w);
        return w;
    }
    // Opens the window and lets the toolkit show it, as the program's next sleep would.
    static Window* open(Object* w) {
        auto* opened = reinterpret_cast<Window*>(IDoMethod(w, WM_OPEN));
        testSettle();
        return opened;
    }
    static uint32_t input(Object* w) {
        uint16_t code = 0;
        return static_cast<uint32_t>(IDoMethod(w, WM_HANDLEINPUT, &code));
    }
    // Every queued result up to WMHI_LASTMSG (bounded, so a queue that never empties fails).
    static std::vector<uint32_t> drain(Object* w) {
        std::vector<uint32_t> got;
        for (int i = 0; i < 100; ++i) {
            uint32_t r = input(w);
            if (r == WMHI_LASTMSG) return got;
            got.push_back(r);
        }
        ADD_FAILURE() << "the input queue never reported its end";
        return got;
    }
    static uint32_t mask(Object* w) {
        uint32_t m = 0;
        EXPECT_EQ(GetAttr(WINDOW_SigMask, w, &m), 1u);
        return m;
    }
    Object* keep(Object* o) {
        if (o) loose_.push_back(o);
        return o;
    }
    void forget(Object* o) {
        std::erase(windows_, o);
        std::erase(loose_, o);
        std::erase(pictures_, o);
    }

    // An idle step that runs `step` on each sleep and gives up (with a failure and the break
    // signal) after `limit` sleeps, so a Wait that would never end cannot hang the test.
    static void boundedIdleStep(std::function<void(int)> step, int limit = 50) {
        auto calls = std::make_shared<int>(0);
        testSetIdleStep([step, calls, limit] {
            const int n = (*calls)++;
            if (n >= limit) {
                ADD_FAILURE() << "Wait slept " << limit << " times without its signal";
                Signal(0xffffffffu);
                return;
            }
            step(n);
        });
    }

    static Rect centre(Object* gadget) {
        Rect b = testGadgetBox(gadget);
        return {b.x + b.w / 2, b.y + b.h / 2, 1, 1};
    }

private:
    std::unique_ptr<TempFolder> folder_;
    std::vector<Object*> windows_;
    std::vector<Object*> loose_;
    std::vector<Object*> pictures_;
};

// Where two canvases differ; empty when they are the same size and equal.
inline Rect differingArea(const Canvas& a, const Canvas& b) {
    if (a.width != b.width || a.height != b.height)
        return {0, 0, std::max(a.width, b.width), std::max(a.height, b.height)};
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

inline bool inside(Rect inner, Rect outer) {
    return inner.empty() ||
           (inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
            inner.y + inner.h <= outer.y + outer.h);
}

// The part of a canvas inside a rectangle.
inline Canvas crop(const Canvas& c, Rect r) {
    Canvas out;
    out.resize(std::max(r.w, 0), std::max(r.h, 0), 0);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) out.at(x, y) = c.at(r.x + x, r.y + y);
    return out;
}

}  // namespace toolkit_test
