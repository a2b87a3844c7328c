// Opens the toolkit once for a whole test program, headless unless the caller named a driver.
#pragma once

#include "platform/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        ASSERT_TRUE(openToolkit(&error)) << error;
    }
    void TearDown() override { closeToolkit(); }
};

// Registered once per test program, whichever file includes this first.
inline ::testing::Environment* const toolkitEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
