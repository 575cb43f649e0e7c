// The hostile ".dat" files: each case's contents and what reading it must lead to.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace hostile {

using namespace std::string_literals;

inline constexpr std::size_t kTenMegabytes = 10u << 20;

// What the file must lead to.
enum class Verdict { Rejected, Accepted };
// Whether the surface built from an accepted file may be shown; Either where both are sound.
enum class Usable { No, Yes, Either };

struct HostileCase {
    const char* name;
    std::function<std::string()> contents; // empty function: the path is a directory
    Verdict verdict;
    // The line a refusal names; 0 when the reason is not about a line (empty file, directory).
    int line = 0;
    Usable usable = Usable::Either;
};

inline std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// A well-formed bilinear 2 x 2 surface after the given orders and knot lines.
inline std::string flatSurface(const std::string& head) {
    return head + "points[2][2] =\n-5 -5 0\n5 -5 0\n\n-5 5 0\n5 5 0\n";
}

inline const char* const kWritten = "2 2\n"
                                    "u_knots[4] = 0 0 1 1 \n"
                                    "v_knots[4] = 0 0 1 1 \n"
                                    "points[2][2] = \n"
                                    "-5 -5 0\n"
                                    "5 -5 0\n"
                                    "\n"
                                    "-5 5 0\n"
                                    "5 5 0\n"
                                    "\n";

inline std::string withLineEnds(std::string text, char end) {
    for (char& c : text) {
        if (c == '\n') {
            c = end;
        }
    }
    return text;
}

// Deterministic bytes with no line break and no white space, so they form one line.
inline std::string binaryNoise(std::size_t size) {
    std::string out;
    std::uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        const auto byte = static_cast<unsigned char>(state >> 24);
        if (byte < 0x09 || byte >= 0x80) {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

inline std::string knotLine(const char* name, int count) {
    std::string line = std::string(name) + "[" + std::to_string(count) + "] =";
    for (int i = 0; i < count; ++i) {
        line += " " + std::to_string(i);
    }
    return line + "\n";
}

inline const std::vector<HostileCase>& hostileCases() {
    using V = Verdict;
    using U = Usable;
    static const std::vector<HostileCase> cases = {
        // Header counts far beyond what the file holds, or beyond 32 bits.
        {"KnotCountBeyond32Bits",
         [] { return flatSurface("2 2\nu_knots[4000000000] = 0 0 1 1\n"); }, V::Rejected, 2},
        {"KnotCountTwoBillion", [] { return flatSurface("2 2\nu_knots[2000000000] = 0 0 1 1\n"); },
         V::Rejected, 2},
        {"PointRowsBeyond32Bits",
         [] { return std::string("2 2\npoints[3000000000][2] =\n0 0 0\n"); }, V::Rejected, 2},
        {"PointCountProductHuge",
         [] { return std::string("2 2\npoints[2147483647][2147483647] =\n0 0 0\n"); }, V::Rejected,
         2},
        {"BillionsOfEmptyRows", [] { return std::string("2 2\npoints[2000000000][0] =\n"); },
         V::Rejected, 2},
        {"OrderBeyond32Bits", [] { return flatSurface("4000000000 2\n"); }, V::Rejected, 1},
        {"OrdersTwoBillion",
         [] { return std::string("2000000000 2000000000\npoints[1][1] = 0 0 0\n"); }, V::Accepted,
         0, U::No},
        // A 10 MB line: garbage, surplus knot values, one number of ten million digits.
        {"TenMegabyteGarbageLine",
         [] { return "2 2\n" + std::string(kTenMegabytes, 'x') + "\n" + flatSurface(""); },
         V::Rejected, 2},
        {"TenMegabyteKnotLine",
         [] {
             return flatSurface("2 2\nu_knots[4] = 0 0 1 1" + repeat(" 7", kTenMegabytes / 2) +
                                "\n");
         },
         V::Accepted, 0, U::Yes},
        {"TenMillionDigitNumber",
         [] { return "2 2\npoints[1][1] = 1" + std::string(kTenMegabytes, '0') + " 0 0\n"; },
         V::Rejected, 2},
        {"TenMillionDigitFraction",
         [] {
             return flatSurface("2 2\nu_knots[4] = 0 0." + std::string(kTenMegabytes, '0') +
                                "1 1 1\n");
         },
         V::Accepted, 0, U::Either},
        // NUL and other bytes that are not text.
        {"NulLine", [] { return "2 2\n\0\0\0\n"s + flatSurface(""); }, V::Rejected, 2},
        {"NulInsideAPoint", [] { return "2 2\npoints[1][1] =\n0 0\0 0\n"s; }, V::Rejected, 3},
        {"NulAfterAPoint", [] { return "1 1\npoints[1][1] =\n0 0 0\0junk\n"s; }, V::Accepted, 0,
         U::Either},
        {"BinaryNoise", [] { return "2 2\n" + binaryNoise(4096); }, V::Rejected, 2},
        {"Utf16Text", [] { return "\xff\xfe"s + "2\0 "s + "\0"s + "2\0\n\0"s; }, V::Rejected, 1},
        // Numbers the stream does not read, and one it reads as zero.
        {"NanKnot", [] { return flatSurface("2 2\nu_knots[4] = 0 nan 1 1\n"); }, V::Rejected, 2},
        {"InfKnot", [] { return flatSurface("2 2\nv_knots[4] = 0 0 inf 1\n"); }, V::Rejected, 2},
        {"OverflowingKnot", [] { return flatSurface("2 2\nu_knots[4] = 0 0 1e400 1\n"); },
         V::Rejected, 2},
        {"NanPoint", [] { return std::string("1 1\npoints[1][1] =\nnan 0 0\n"); }, V::Rejected, 3},
        {"InfPoint", [] { return std::string("1 1\npoints[1][1] =\n0 -inf 0\n"); }, V::Rejected, 3},
        {"OverflowingPoint", [] { return std::string("1 1\npoints[1][1] =\n0 0 -1e400\n"); },
         V::Rejected, 3},
        {"UnderflowingKnot", [] { return flatSurface("2 2\nu_knots[4] = 0 1e-400 1 1\n"); },
         V::Accepted, 0, U::Yes},
        {"CoordinatesNearTheLimit",
         [] {
             return std::string("2 2\npoints[2][2] =\n-1.7e308 -1.7e308 0\n1.7e308 -1.7e308 "
                                "0\n-1.7e308 1.7e308 1.7e308\n1.7e308 1.7e308 -1.7e308\n");
         },
         V::Accepted, 0, U::Either},
        // Weights near either end of the doubles, which the surface takes as they are.
        {"HugeWeights",
         [] { return flatSurface("2 2\n") + "weights[2][2] =\n1.7e308\n1e-6\n1\n3\n"; },
         V::Accepted, 0, U::Yes},
        {"TinyWeights",
         [] { return flatSurface("2 2\n") + "weights[2][2] =\n1e-300\n1e-310\n3e-300\n1e-300\n"; },
         V::Accepted, 0, U::Yes},
        // Orders the grid cannot carry.
        {"Order1000WithThreePoints",
         [] { return std::string("1000 1000\npoints[1][3] =\n0 0 0\n1 0 0\n2 0 0\n"); },
         V::Accepted, 0, U::No},
        {"Order1000InUOnly",
         [] {
             return std::string("1000 2\npoints[2][3] =\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 0\n2 1 "
                                "0\n");
         },
         V::Accepted, 0, U::No},
        {"OrdersZero", [] { return std::string("0 0\npoints[1][1] = 0 0 0\n"); }, V::Accepted, 0,
         U::No},
        // Knot vectors that are not knot vectors for this grid.
        {"DecreasingKnots",
         [] { return flatSurface("2 2\nu_knots[4] = 1 0.75 0.25 0\nv_knots[4] = 1 1 0 0\n"); },
         V::Accepted, 0, U::No},
        {"DecreasingInnerKnots",
         [] {
             return std::string("2 2\nu_knots[5] = 0 0 0.7 0.3 1\npoints[2][3] =\n0 0 0\n1 0 "
                                "1\n2 0 0\n0 1 0\n1 1 1\n2 1 0\n");
         },
         V::Accepted, 0, U::Either},
        {"KnotVectorFarTooLong", [] { return flatSurface("2 2\n" + knotLine("u_knots", 1000)); },
         V::Accepted, 0, U::Either},
        {"KnotVectorTooShort", [] { return flatSurface("2 2\nu_knots[3] = 0 0 1\n"); }, V::Accepted,
         0, U::Either},
        // Grids too small for any surface of these orders.
        {"Grid1x1", [] { return std::string("2 2\npoints[1][1] = 0 0 0\n"); }, V::Accepted, 0,
         U::No},
        {"Grid1x1OrderOne", [] { return std::string("1 1\npoints[1][1] = 1 2 3\n"); }, V::Accepted,
         0, U::Either},
        {"EmptyGrid", [] { return std::string("2 2\npoints[0][0] =\n"); }, V::Accepted, 0, U::No},
        // Line ends from other systems; the line numbers still count the file's lines.
        {"CarriageReturnOnly", [] { return withLineEnds(kWritten, '\r'); }, V::Accepted, 0, U::Yes},
        {"CarriageReturnOnlyFailure",
         [] { return withLineEnds("2 2\n# two orders\npoints[1][1] =\n1 2\n", '\r'); }, V::Rejected,
         4},
        {"MixedLineEnds", [] { return std::string("2 2\r\n\r\rpoints[1][1] =\n\r\n1 2\r"); },
         V::Rejected, 6},
        // Not surface files at all.
        {"EmptyFile", [] { return std::string(); }, V::Rejected, 0},
        {"CommentsOnly", [] { return std::string("# one\n\n# two\n"); }, V::Rejected, 3},
        {"Directory", nullptr, V::Rejected, 0},
    };
    return cases;
}

// Test output names a case, not its bytes.
inline void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Paths that are no surface file to read: special files, which must be refused by their type
// before anything is read and without waiting on the open, and a file too big to hold.
struct SpecialPath {
    const char* name;
    // Makes the path inside folder, or names one the system has; empty when it cannot.
    std::function<std::string(const std::string& folder)> make;
    // The reader's reason, and the line it names (0: none).
    std::string reason;
    int line = 0;
};

inline void PrintTo(const SpecialPath& p, std::ostream* os) {
    *os << p.name;
}

inline std::string existingDevice(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode) ? path : "";
}

inline const std::vector<SpecialPath>& specialPaths() {
    static const std::vector<SpecialPath> paths = {
        {"ZeroDevice", [](const std::string&) { return existingDevice("/dev/zero"); },
         "not a regular file (a character device)"},
        {"LinkToTheZeroDevice",
         [](const std::string& folder) {
             const std::string link = folder + "/zero.dat";
             return existingDevice("/dev/zero").empty() || ::symlink("/dev/zero", link.c_str()) != 0
                        ? ""
                        : link;
         },
         "not a regular file (a character device)"},
        // Opening a FIFO for reading waits for a writer unless the open does not block.
        {"FifoWithoutAWriter",
         [](const std::string& folder) {
             const std::string fifo = folder + "/fifo.dat";
             return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : "";
         },
         "not a regular file (a FIFO)"},
        {"Socket",
         [](const std::string& folder) {
             const std::string path = folder + "/socket.dat";
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (path.size() >= sizeof address.sun_path) {
                 return std::string();
             }
             path.copy(address.sun_path, path.size());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound =
                 fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0) {
                 ::close(fd);
             }
             return bound ? path : std::string();
         },
         "not a regular file (a socket)"},
        {"Directory",
         [](const std::string& folder) {
             const std::string path = folder + "/folder.dat";
             return ::mkdir(path.c_str(), 0700) == 0 ? path : "";
         },
         "not a regular file (a directory)"},
        // A terminal of its own: reading it would wait for a line that never comes.
        {"Terminal",
         [](const std::string&) {
             // The master end stays open for the process's life, so the terminal stays.
             static const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
             if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
                 return std::string();
             }
             const char* name = ::ptsname(master);
             return name != nullptr ? std::string(name) : std::string();
         },
         "not a regular file (a character device)"},
        // A terabyte, almost all of it a hole, whose header announces ten billion points: the
        // header alone shows that the grid cannot be held.
        {"HeaderBeyondMemoryInAHugeFile",
         [](const std::string& folder) {
             const std::string path = folder + "/huge.dat";
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             const std::string head = "2 2\npoints[100000][100000] =\n";
             const bool made =
                 fd >= 0 &&
                 ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                 ::ftruncate(fd, off_t{1} << 40) == 0;
             if (fd >= 0) {
                 ::close(fd);
             }
             return made ? path : std::string();
         },
         "the points header announces 100000 x 100000 points; holding them needs", 2},
    };
    return paths;
}

} // namespace hostile
