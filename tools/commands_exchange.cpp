// velorin-tool's command that moves a surface between file formats: convert. It is built into
// velorin-tool-convert, the one program of the tool that loads Open CASCADE.
#include "tools/convert_command.h"
#include "tools/tool_support.h"

#include "exchange/exchange.h"

#include <iostream>
#include <optional>

namespace tool {
namespace {

// A whole argument as a decimal integer in [low, high]; otherwise says which option is wrong.
bool parseCount(const std::string& text, const char* option, long long low, long long high,
                int& value) {
    long long number = 0;
    if (!parseInteger(text, option, low, high, number)) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

int convertUsage(const std::string& reason) {
    std::cerr << "velorin-tool convert: " << reason << "\n";
    return usageError();
}

std::optional<ExchangeFormat> formatNamed(const std::string& name) {
    return formatOfPath("." + name);
}

int convert(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    int cellsU = 0;
    int cellsV = 0;
    int face = 0;
    std::optional<ExchangeFormat> to;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--grid") {
            if (k + 2 >= args.size() ||
                !parseCount(args[k + 1], "--grid", 1, kMaxMeshCellsPerDirection, cellsU) ||
                !parseCount(args[k + 2], "--grid", 1, kMaxMeshCellsPerDirection, cellsV)) {
                return convertUsage("--grid takes two whole numbers from 1 to " +
                                    std::to_string(kMaxMeshCellsPerDirection));
            }
            if (static_cast<long long>(cellsU) * cellsV > kMaxMeshCells) {
                return convertUsage("--grid takes at most " + std::to_string(kMaxMeshCells) +
                                    " cells in all");
            }
            k += 2;
        } else if (a == "--face") {
            if (k + 1 >= args.size() || !parseCount(args[k + 1], "--face", 1, 1000000000, face)) {
                return convertUsage("--face takes a whole number from 1");
            }
            k += 1;
        } else if (a == "--time-limit") {
            int seconds = 0;
            if (k + 1 >= args.size() ||
                !parseCount(args[k + 1], "--time-limit", 1, 86400, seconds)) {
                return convertUsage("--time-limit takes a whole number of seconds from 1 to 86400");
            }
            setTranslatorTimeLimit(seconds);
            k += 1;
        } else if (a == "--to") {
            if (k + 1 >= args.size() || !(to = formatNamed(args[k + 1]))) {
                return convertUsage("--to takes dat, step, stp, igs, iges, obj or stl");
            }
            k += 1;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) {
        return usageError();
    }
    const std::string& in = paths[0];
    const std::string& out = paths[1];
    const std::optional<ExchangeFormat> from = formatOfPath(in);
    if (!from || !isImportFormat(*from)) {
        return convertUsage(in + ": the input must be .dat, .step, .stp, .igs or .iges");
    }
    const bool toStandardOutput = out == "-";
    if (!toStandardOutput && to) {
        return convertUsage("--to is for the output - (standard output) only");
    }
    const std::optional<ExchangeFormat> format =
        toStandardOutput ? to.value_or(ExchangeFormat::Dat) : formatOfPath(out);
    if (!format) {
        return convertUsage(out + ": the output must be .dat, .step, .stp, .igs, .iges, .obj "
                                  "or .stl");
    }
    if (toStandardOutput && isBinaryFormat(*format)) {
        return convertUsage(std::string(formatName(*format)) +
                            " is binary and does not go to standard output: name a file");
    }
    const bool mesh = *format == ExchangeFormat::Obj || *format == ExchangeFormat::Stl;
    if (cellsU > 0 && !mesh) {
        return convertUsage("--grid is for OBJ and STL output");
    }
    if (face > 0 && *from == ExchangeFormat::Dat) {
        return convertUsage("--face is for STEP and IGES input");
    }

    SurfaceFileData data;
    if (*from == ExchangeFormat::Dat) {
        SurfaceFileReader reader;
        if (!readSurfaceFile(in, reader)) {
            return kFailed;
        }
        data = std::move(reader.data);
    } else {
        ImportOptions options;
        options.face = face;
        const ImportResult result = importSurface(in, options);
        for (const std::string& warning : result.warnings) {
            std::cerr << in << ": warning: " << warning << "\n";
        }
        if (!result.ok) {
            std::cerr << in << ": " << result.error << "\n";
            return kFailed;
        }
        if (result.faceCount > 1) {
            std::cerr << in << ": --face K (1 to " << result.faceCount << ") takes another face\n";
        }
        data = result.data;
    }

    const BSplineSurface surface(std::move(data));
    if (const std::string why = undrawableReason(surface);
        *format != ExchangeFormat::Dat && !why.empty()) {
        std::cerr << in << ": reads, but cannot be drawn (" << why << "), so cannot be written as "
                  << formatName(*format) << "\n";
        return kUndrawable;
    }
    ExportOptions options;
    options.cellsU = cellsU;
    options.cellsV = cellsV;
    options.source = in;
    if (!toStandardOutput) {
        const std::size_t slash = out.rfind('/');
        options.name = slash == std::string::npos ? out : out.substr(slash + 1);
    }
    std::string bytes;
    std::string error;
    if (!encodeSurface(surface, *format, options, bytes, error)) {
        std::cerr << out << ": " << error << "\n";
        return kFailed;
    }
    return writeSurfaceText(bytes, toStandardOutput ? std::string() : out);
}

} // namespace

std::vector<Command> exchangeCommands() {
    return {{"convert", kConvertSynopsis, kConvertHelp, convert}};
}

} // namespace tool
