// Opens the toolkit once for a whole test program, on the display in memory.
#pragma once

#include "platform/testing/testing.h"
#include "platform/toolkit/toolkit.h"

#include <gtest/gtest.h>

#include <string>

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        testUseMemoryDisplay();
        std::string error;
        ASSERT_TRUE(openToolkit(&error)) << error;
    }
    void TearDown() override { closeToolkit(); }
};

// Registered once per test program, whichever file includes this first.
inline ::testing::Environment* const toolkitEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
