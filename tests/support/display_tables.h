// Comparing two display object tables slot by slot, for the tests of in-place reuse.
#pragma once

#include "render/display_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

// The three coordinates bit for bit (so -0.0 differs from 0.0).
inline bool sameBits(const Point3& a, const Point3& b) {
    return std::memcmp(&a.x, &b.x, 3 * sizeof(double)) == 0;
}

// Same kinds, flags, colours and points bit for bit in every slot, and the same live count.
inline void expectSameTables(const DisplayObjectTable& a, const DisplayObjectTable& b) {
    ASSERT_EQ(a.slotCount(), b.slotCount());
    EXPECT_EQ(a.liveCount(), b.liveCount());
    for (DisplayId id = 0; id < a.slotCount(); ++id) {
        const DisplayObject* x = a.find(id);
        const DisplayObject* y = b.find(id);
        ASSERT_EQ(x == nullptr, y == nullptr) << "id " << id;
        if (x == nullptr) {
            continue;
        }
        EXPECT_EQ(x->type, y->type) << "id " << id;
        EXPECT_EQ(x->visible, y->visible) << "id " << id;
        EXPECT_EQ(x->pointCount, y->pointCount) << "id " << id;
        EXPECT_EQ(x->label, y->label) << "id " << id;
        EXPECT_EQ(std::memcmp(x->color, y->color, 3), 0) << "id " << id;
        ASSERT_EQ(x->points.size(), y->points.size()) << "id " << id;
        for (std::size_t k = 0; k < x->points.size(); ++k) {
            EXPECT_TRUE(sameBits(x->points[k], y->points[k])) << "id " << id << " vertex " << k;
        }
    }
}
