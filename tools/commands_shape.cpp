// velorin-tool's shape commands: elevate, remove-knot, refine, reverse, swap, set-point and
// set-weight.
// Each reads FILE, changes the surface as the editor's command of the same name does and
// writes it as ".dat" text to OUT or standard output; a refusal prints its reason, exit 1.
#include "tools/tool_support.h"

#include <climits>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace tool {
namespace {

// The arguments of one command: positional ones in order, and the options it takes, each
// with one value.
struct Arguments {
    // Index 0 is FILE, which changeSurface reads without a test, so each handler checks the count
    // before calling it.
    std::vector<std::string> positional;
    // Keyed by the option as typed, such as "-o"; an absent key means that the option was not
    // given.
    std::map<std::string, std::string> options;
};

// False for an option given twice or without its value. Anything else, "-1" included, is
// positional, so negative numbers need no quoting.
bool splitArguments(const std::vector<std::string>& args, const std::set<std::string>& known,
                    Arguments& result) {
    // With "-o" known, the arguments f.dat U -o out.dat give the positional list f.dat, U and the
    // option "-o" with the value out.dat.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (known.count(args[i]) == 0) {
            result.positional.push_back(args[i]);
            continue;
        }
        // The test for the last argument must come first, as it guards args[i + 1]. emplace leaves
        // an existing key alone and reports false, which is how a repeated option is noticed. The
        // value is taken as it stands, whatever it looks like.
        if (i + 1 == args.size() || !result.options.emplace(args[i], args[i + 1]).second) {
            return false;
        }
        // Steps over the value; the loop's own increment steps over the option.
        ++i;
    }
    return true;
}

// A whole number argument that fits an int; otherwise says which argument is wrong.
bool parseInteger(const std::string& text, const char* name, int& value) {
    long long number = 0;
    // The qualified name reaches the shared parser; a plain parseInteger would find only the
    // three-parameter function being defined here.
    if (!tool::parseInteger(text, name, INT_MIN, INT_MAX, number)) {
        return false;
    }
    // The limits passed above make this conversion lossless.
    value = static_cast<int>(number);
    return true;
}

// Accepts only the capital letters. On failure it prints nothing and leaves direction unchanged;
// the handlers answer with the usage line.
bool parseDirection(const std::string& text, ParamDirection& direction) {
    if (text != "U" && text != "V") {
        return false;
    }
    direction = text == "U" ? ParamDirection::U : ParamDirection::V;
    return true;
}

// An empty result stands for standard output, which is how writeSurfaceText reads it.
std::string outPath(const Arguments& a) {
    const auto found = a.options.find("-o");
    return found == a.options.end() ? std::string() : found->second;
}

// The refusal of a control point I, J that the grid does not hold.
std::string noControlPoint(const BSplineSurface& s, int i, int j) {
    const auto [columns, rows] = s.getControlPointCounts();
    return "There is no control point I = " + std::to_string(i) + ", J = " + std::to_string(j) +
           ": the grid has " + std::to_string(columns) + " along U (I) and " +
           std::to_string(rows) + " along V (J).";
}

// Reads the file of a command, runs change on its surface and writes the result. A change of the
// shape needs a surface that can be drawn: one that check refuses is refused the same way, with
// check's reason and exit 3 (moving a point or giving it a weight may mend one, so they do not).
template <class Change> int changeSurface(const Arguments& a, Change change, bool drawable = true) {
    SurfaceFileReader reader;
    if (!readSurfaceFile(a.positional[0], reader)) {
        return kFailed;
    }
    BSplineSurface surface(std::move(reader.data));
    if (const std::string why = undrawableReason(surface); drawable && !why.empty()) {
        std::cerr << a.positional[0] << ": reads, but cannot be drawn: " << why << "\n";
        return kUndrawable;
    }
    std::string reason;
    if (!change(surface, reason)) {
        std::cerr << reason << "\n";
        return kFailed;
    }
    return writeSurfaceText(surface.toFileText(), outPath(a));
}

template <class Change> int editSurface(const Arguments& a, Change change) {
    return changeSurface(a, change, false);
}

int elevate(const std::vector<std::string>& args) {
    Arguments a;
    ParamDirection direction{};
    int by = 1;
    // The conditions run left to right: splitArguments fills a, the count is checked, and only
    // then are elements indexed. Two positionals leave by at 1; a third, as in f.dat V 2, sets it
    // to 2.
    if (!splitArguments(args, {"-o"}, a) || a.positional.size() < 2 || a.positional.size() > 3 ||
        !parseDirection(a.positional[1], direction) ||
        (a.positional.size() == 3 && !parseInteger(a.positional[2], "BY", by))) {
        return usageError();
    }
    // Capturing by reference is fine because changeSurface calls the lambda before it returns. The
    // limits on by are left to elevateDegree, whose refusal arrives through reason.
    return changeSurface(a, [&](BSplineSurface& s, std::string& reason) {
        return s.elevateDegree(direction, by, reason);
    });
}

int removeKnot(const std::vector<std::string>& args) {
    Arguments a;
    ParamDirection direction{};
    double value = 0.0;
    int times = 1;
    // A placeholder that is not passed on: without the option, the surface's own default is used
    // instead.
    double tolerance = NAN;
    // count is asked before operator[], which would insert an empty entry for an absent option and
    // so falsify the count taken for defaultTolerance.
    if (!splitArguments(args, {"-o", "--times", "--tolerance"}, a) || a.positional.size() != 3 ||
        !parseDirection(a.positional[1], direction) ||
        !parseNumber(a.positional[2], "VALUE", value) ||
        (a.options.count("--times") != 0 &&
         !parseInteger(a.options["--times"], "--times", times)) ||
        (a.options.count("--tolerance") != 0 &&
         !parseNumber(a.options["--tolerance"], "--tolerance", tolerance))) {
        return usageError();
    }
    const bool defaultTolerance = a.options.count("--tolerance") == 0;
    // The default tolerance depends on the surface, so it can only be asked for in here, once the
    // file has been read.
    return changeSurface(a, [&](BSplineSurface& s, std::string& reason) {
        return s.removeKnot(direction, value, times,
                            defaultTolerance ? s.defaultRemovalTolerance() : tolerance, reason);
    });
}

// N has no default, so exactly three positionals are needed. Its lower limit is not tested here;
// refine judges it and gives the reason.
int refine(const std::vector<std::string>& args) {
    Arguments a;
    ParamDirection direction{};
    int parts = 0;
    if (!splitArguments(args, {"-o"}, a) || a.positional.size() != 3 ||
        !parseDirection(a.positional[1], direction) || !parseInteger(a.positional[2], "N", parts)) {
        return usageError();
    }
    return changeSurface(a, [&](BSplineSurface& s, std::string& reason) {
        return s.refine(direction, parts, reason);
    });
}

// On a range of 0 to 2, the point that was at u = 0.5 is found at 0 + 2 - 0.5 = 1.5 afterwards.
int reverse(const std::vector<std::string>& args) {
    Arguments a;
    ParamDirection direction{};
    if (!splitArguments(args, {"-o"}, a) || a.positional.size() != 2 ||
        !parseDirection(a.positional[1], direction)) {
        return usageError();
    }
    return changeSurface(
        a, [&](BSplineSurface& s, std::string& reason) { return s.reverse(direction, reason); });
}

// Takes no direction, since both are exchanged at once; FILE is the only positional.
int swap(const std::vector<std::string>& args) {
    Arguments a;
    if (!splitArguments(args, {"-o"}, a) || a.positional.size() != 1) {
        return usageError();
    }
    return changeSurface(
        a, [&](BSplineSurface& s, std::string& reason) { return s.swapDirections(reason); });
}

int setPoint(const std::vector<std::string>& args) {
    Arguments a;
    int i = 0;
    int j = 0;
    Point3 p;
    if (!splitArguments(args, {"-o"}, a) || a.positional.size() != 6 ||
        !parseInteger(a.positional[1], "I", i) || !parseInteger(a.positional[2], "J", j) ||
        !parseNumber(a.positional[3], "X", p.x) || !parseNumber(a.positional[4], "Y", p.y) ||
        !parseNumber(a.positional[5], "Z", p.z)) {
        return usageError();
    }
    return editSurface(a, [&](BSplineSurface& s, std::string& reason) {
        // I runs along U, within a row; J along V, from row to row.
        if (s.setControlPoint(j, i, p)) {
            return true;
        }
        reason = noControlPoint(s, i, j);
        return false;
    });
}

int setWeight(const std::vector<std::string>& args) {
    Arguments a;
    int i = 0;
    int j = 0;
    double w = 0.0;
    if (!splitArguments(args, {"-o"}, a) || a.positional.size() != 4 ||
        !parseInteger(a.positional[1], "I", i) || !parseInteger(a.positional[2], "J", j) ||
        !parseNumber(a.positional[3], "W", w)) {
        return usageError();
    }
    if (!(w > 0.0)) {
        std::cerr << "velorin-tool: W must be a number above 0, not \"" << a.positional[3]
                  << "\"\n";
        return usageError();
    }
    return editSurface(a, [&](BSplineSurface& s, std::string& reason) {
        if (s.setWeight(j, i, w)) {
            return true;
        }
        reason = noControlPoint(s, i, j);
        return false;
    });
}

} // namespace

// The order matters: the help of elevate speaks for itself and "the six below", so it must stay
// first, and adding or removing a command means changing that text.
std::vector<Command> shapeCommands() {
    return {
        {"elevate", "elevate FILE U|V [BY] [-o OUT]",
         "      Raises the order in U or V by BY (default 1), keeping the surface: every\n"
         "      distinct knot of the domain gains BY copies. Refused above order 26. This\n"
         "      command and the six below write the surface as \".dat\" text to OUT or to\n"
         "      standard output; a refusal prints its reason on standard error, exit 1.\n",
         elevate},
        {"remove-knot", "remove-knot FILE U|V VALUE [--times N] [--tolerance T] [-o OUT]",
         "      Removes the interior knot VALUE N times (default 1) when that moves the surface\n"
         "      by at most T (default 1e-9 of the size of its control points); the refusal\n"
         "      names how far it would move, or the knots near a VALUE that is not one.\n",
         removeKnot},
        {"refine", "refine FILE U|V N [-o OUT]",
         "      Splits every non-empty span of U or V into N (2 or more) equal parts.\n", refine},
        {"reverse", "reverse FILE U|V [-o OUT]",
         "      Reverses the parameter: u becomes uMin + uMax - u (or v), knots mirrored and\n"
         "      control points reversed along that direction.\n",
         reverse},
        {"swap", "swap FILE [-o OUT]",
         "      Exchanges U and V: orders, knots and the grid transposed.\n", swap},
        {"set-point", "set-point FILE I J X Y Z [-o OUT]",
         "      Moves control point I (along U, from 0) of row J (along V, from 0) to X Y Z.\n",
         setPoint},
        {"set-weight", "set-weight FILE I J W [-o OUT]",
         "      Gives control point I of row J the weight W, a number above 0. Where some\n"
         "      weight is not 1 the surface is rational and its file gains a weights block.\n",
         setWeight},
    };
}

} // namespace tool
