// What every velorin-tool command shares: its table entry, argument parsing, reading a surface
// file as the editor's Open does, JSON output and writing a result.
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
constexpr int kFailed = 1;
constexpr int kUsage = 2;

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

// Prints the usage line on standard error and returns kUsage.
int usageError();

// A whole argument as a double; false for anything else.
bool parseNumber(const std::string& text, double& value);

// Reads FILE; on failure reports FILE:LINE: reason on standard error.
bool readSurfaceFile(const std::string& path, SurfaceFileReader& reader);

// As the editor's Open: reset, free every display object, build, assign and update.
void openSurface(BSplineSurface& surface, const SurfaceFileData& data);

json point(const Point3& p);
json points(const std::vector<Point3>& ps);
// One JSON object on a line of standard output.
void print(const json& object);

// Writes a surface's ".dat" text to outPath through the safe save, or to standard output when
// outPath is empty; on failure says why on standard error. Returns the exit code.
int writeSurfaceText(const std::string& text, const std::string& outPath);

} // namespace tool
