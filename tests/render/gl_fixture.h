// A 100 x 100 offscreen context whose world x and y are window pixels, for draw and pick tests.
#pragma once

#include "render/display_table.h"
#include "render/picking.h"
#include "tests/support/offscreen_gl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

class GLFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 100;
    static constexpr std::array<std::uint8_t, 3> kBackground{128, 128, 128};

    void SetUp() override {
        ASSERT_TRUE(gl_.ok());
        glClearColor(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f,
                     1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kSize, 0, kSize, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        setViewportRect(0, 0, kSize, kSize);
    }

    // The centre of the pixel at column x, row y counted from the top; the mouse position
    // (x, y) lies within half a pixel of it.
    static Point3 atPixel(int x, int yFromTop) {
        return {x + 0.5, kSize - 1 - yFromTop + 0.5, 0.0};
    }

    static std::vector<DisplayId> pick(const DisplayObjectTable& table, int x, int y) {
        pickAt(table, x, y);
        std::vector<DisplayId> ids;
        for (DisplayId id = nextPickedId(); id != 0; id = nextPickedId()) {
            ids.push_back(id);
        }
        return ids;
    }

    static std::array<std::uint8_t, 3> rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return {r, g, b};
    }

    OffscreenGL gl_{kSize, kSize};
};
