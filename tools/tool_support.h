// What every velorin-tool command shares: its table entry, argument parsing, reading a surface
// file as the editor's Open does, checked output and writing a result.
#pragma once

#include "io/surface_file_reader.h"
#include "kernel/point3.h"
#include "surface/bspline_surface.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tool {

using nlohmann::json;

// Exit codes of every command.
constexpr int kOk = 0;
// Refused or failed, standard output that cannot be written included.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// The file reads, but its surface cannot be drawn (check).
constexpr int kUndrawable = 3;

// One command: its name, one synopsis line, its help paragraph (lines indented by six
// spaces), and the handler that receives the arguments after the command name.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    int (*run)(const std::vector<std::string>& args);
};

// Each group of commands lives in a file of its own and lists its commands here.
std::vector<Command> inspectCommands();
std::vector<Command> editCommands();
std::vector<Command> shapeCommands();
std::vector<Command> exchangeCommands();
std::vector<Command> analysisCommands();
std::vector<Command> moveCommands();
std::vector<Command> fittingCommands();

// Prints the usage line on standard error and returns kUsage.
int usageError();

// A whole argument as a finite decimal number, in the grammar of the file's numbers (no
// "nan", "inf", hexadecimal or surrounding blanks). Otherwise says on standard error which
// argument is wrong and returns false; the command then returns usageError().
bool parseNumber(const std::string& text, const std::string& name, double& value);
// A whole argument as a decimal integer within [minimum, maximum]; the same on failure.
bool parseInteger(const std::string& text, const std::string& name, long long minimum,
                  long long maximum, long long& value);

// Reads FILE; on failure reports FILE:LINE: reason (or FILE: reason) on standard error.
bool readSurfaceFile(const std::string& path, SurfaceFileReader& reader);

// As the editor's Open: reset, free every display object, build, assign and update. The data
// is taken over, not copied.
void openSurface(BSplineSurface& surface, SurfaceFileData&& data);

// Why the tool's commands do not take the surface, empty when they do: the editor's own verdict
// (unusableReason), and beyond it knot vectors shorter than the control points and the order
// need, which every shape command and the exchange refuse; check, info and the rest say so alike.
std::string undrawableReason(const BSplineSurface& surface);

json point(const Point3& p);
json points(const std::vector<Point3>& ps);
// One JSON object on a line of standard output.
void print(const json& object);

// Writes a surface's ".dat" text to outPath through the safe save, or to standard output when
// outPath is empty; on failure says why on standard error. Returns the exit code.
int writeSurfaceText(const std::string& text, const std::string& outPath);

// Standard output for the whole run: std::cout writes through a buffer that remembers the first
// failed write (SIGPIPE is ignored, so a closed pipe is such a failure). Called once at start.
void checkStandardOutput();
// Flushes standard output. When any write failed, prints "velorin-tool: cannot write standard
// output: REASON" on standard error and returns kFailed; otherwise returns code.
int finishOutput(int code);

} // namespace tool
