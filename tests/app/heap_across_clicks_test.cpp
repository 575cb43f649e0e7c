// Clicks hold no memory: picking once made the driver keep about half a megabyte for every
// click and every frame after one, freed only at exit (so the leak check never saw it).
#include "tests/app/editor_fixture.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count (its interface header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// The bytes the process's heap hands out now, every thread's (the driver's included).
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

class HeapAcrossClicks : public EditorTest {
protected:
    void click(int x, int y) {
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        window().sendButtonUp(platform::MouseButton::Left, x, y);
    }
    // Clicks on a control point and on the empty background in turn, painting as it goes.
    void clicks(int count) {
        int x = 0, y = 0;
        windowPosition(view().surface().controlGrid()[2][3], x, y);
        for (int k = 0; k < count; ++k) {
            if (k % 2 == 0) {
                click(x, y);
            } else {
                click(3, 3);
            }
            if (k % 10 == 0) {
                picture();
            }
        }
        picture();
        pump();
    }
};

TEST_F(HeapAcrossClicks, ManyClicksAddNothing) {
    start({sourcePath("examples/wave.dat")});
    picture();
    // What the first clicks and paints set up once (caches, the driver's buffers) is kept.
    clicks(40);
    const std::size_t before = heapInUse();
    clicks(400);
    const std::size_t after = heapInUse();
    EXPECT_LT(static_cast<double>(after) - static_cast<double>(before), 64.0 * 1024)
        << "400 clicks took " << (static_cast<double>(after) - before) / 1024 << " KiB";
}

} // namespace
