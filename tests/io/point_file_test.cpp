// Tests of the point-file reader: the layouts it reads, what it refuses and with which line.
#include "io/point_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A text that must be read, with the grid shape expected from it.
struct Layout {
    const char* name;
    const char* text;
    int rows;
    int columns;
};

TEST(PointFile, ReadsGridsAndCloudsInEveryLayout) {
    // A blank line, even one holding only blanks or a tab, ends a row, and several in a row end it
    // once; a comment line does not. Without blank lines the points form one row, so three lines
    // give 1 x 3. In "rows", three groups of two points give 3 x 2.
    const Layout layouts[] = {
        {"blanks", "0 0 0\n1 0 0\n0 1 0\n", 1, 3},
        {"commas and tabs", "0,0,0\n1, 0 ,0\n0\t1,\t0\n", 1, 3},
        {"header and comments", "x,y,z\n# probe run 3\n0 0 0\n1 0 0\n# end\n", 1, 2},
        {"rows", "0 0 0\n1 0 0\n\n0 1 0\n1 1 0\n\n\n0 2 0\n1 2 0\n\n", 3, 2},
        {"a comment is no row end", "0 0 0\n# x\n1 0 0\n\n0 1 0\n1 1 0\n", 2, 2},
        {"CRLF and blank-only lines", "X Y Z\r\n0 0 0\r\n1 0 0\r\n  \t\r\n0 1 0\r\n1 1 0", 2, 2},
        {"exponents and signs", "-1e-3 +2.5 3E2\n.5 -0. 7\n", 1, 2},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        PointFileReader reader;
        ASSERT_TRUE(reader.readText(layout.text)) << reader.error();
        EXPECT_EQ(reader.cloud.rows, layout.rows);
        EXPECT_EQ(reader.cloud.columns, layout.columns);
        EXPECT_EQ(reader.cloud.points.size(),
                  static_cast<std::size_t>(layout.rows * layout.columns));
    }
    PointFileReader reader;
    ASSERT_TRUE(reader.readText("-1e-3 +2.5 3E2\n.5 -0. 7\n"));
    EXPECT_EQ(reader.cloud.points[0].x, -1e-3);
    EXPECT_EQ(reader.cloud.points[0].z, 300.0);
    EXPECT_EQ(reader.cloud.points[1].x, 0.5);
}

TEST(PointFile, RefusesWithTheLineAndTheReason) {
    const struct {
        const char* name;
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"uneven row", "0 0 0\n1 0 0\n\n0 1 0\n", 4,
         "row 2 holds 1 points, row 1 (line 1) holds 2"},
        {"uneven last row", "0 0 0\n\n0 1 0\n1 1 0\n", 3, "row 2 holds 2 points"},
        {"word in a row", "0 0 0\n1 zero 0\n", 2, "\"zero\" is not a finite decimal number"},
        {"header not first", "0 0 0\nx y z\n", 2, "\"x\" is not a finite decimal number"},
        {"nan", "0 0 0\nnan 0 0\n", 2, "\"nan\" is not a finite"},
        {"overflow", "1e999 0 0\n", 1, "\"1e999\" is not a finite"},
        {"two numbers", "0 0 0\n1 2\n", 2, "expected 3 numbers (x y z), found 2"},
        {"four numbers", "0 0 0 1\n", 1, "expected 3 numbers (x y z), found 4"},
        {"glued word", "0 0 0mm\n", 1, "\"0mm\" is not"},
        {"only a header", "x y z\n# nothing\n", 0, "the file holds no points"},
        {"empty", "", 0, "the file holds no points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointFileReader reader;
        EXPECT_FALSE(reader.readText(c.text));
        EXPECT_EQ(reader.errorLine(), c.line);
        EXPECT_NE(reader.error().find(c.reason), std::string::npos) << reader.error();
        if (c.line > 0) {
            // rfind with start 0 can match only at the beginning, so this checks that the reason
            // opens with the line number.
            EXPECT_EQ(reader.error().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        }
    }
}

TEST(PointFile, ReadsAFileInChunksAndCancels) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("velorin_points_" + std::to_string(::getpid()) + ".xyz");
    {
        // The inner block closes the stream, so the whole text is on disk before the reader opens
        // it.
        std::ofstream out(path);
        for (int j = 0; j < 300; ++j) {
            for (int i = 0; i < 400; ++i) {
                // The 120,000 point lines and 300 blank lines come to 1,363,300 bytes, more than
                // the 1,048,576 at which the callback below cancels.
                out << i << ", " << j << ", " << (i * j) % 7 << "\n";
            }
            out << "\n";
        }
    }
    PointFileReader reader;
    ASSERT_TRUE(reader.read(path.string())) << reader.error();
    EXPECT_EQ(reader.cloud.rows, 300);
    EXPECT_EQ(reader.cloud.columns, 400);
    EXPECT_EQ(reader.cloud.points.back().x, 399.0);

    // Returning false from the callback stops the read; here that happens once at least 1 MiB is
    // done.
    reader.setProgress([](std::uint64_t done, std::uint64_t) { return done < (1u << 20); });
    EXPECT_FALSE(reader.read(path.string()));
    EXPECT_TRUE(reader.cancelled());
    std::filesystem::remove(path);

    // The same reader is used on after the cancel: the removed file fails, and so does a folder,
    // for which the reason says what is wrong with the path.
    EXPECT_FALSE(reader.read(path.string()));
    EXPECT_FALSE(reader.read(std::filesystem::temp_directory_path().string()));
    EXPECT_NE(reader.error().find("not a regular file"), std::string::npos);
}

TEST(PointFile, KnowsItsExtensions) {
    // The case of the letters does not matter, and only the ending of the last path part counts:
    // the dot in "dir.xyz/file" belongs to a folder, and "a.xyz.step" ends in another extension.
    for (const char* yes : {"a.xyz", "scan.CSV", "d/t.txt", "x.Pts"}) {
        EXPECT_TRUE(isPointFilePath(yes)) << yes;
    }
    for (const char* no : {"a.dat", "xyz", "dir.xyz/file", "a.xyz.step", "a."}) {
        EXPECT_FALSE(isPointFilePath(no)) << no;
    }
}

} // namespace
