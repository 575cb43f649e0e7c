// Shared parts of velorin-tool's commands.
#include "tools/tool_support.h"

#include "io/atomic_write.h"
#include "render/display_table.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

namespace tool {

int usageError() {
    std::cerr << "usage: velorin-tool COMMAND FILE ... (velorin-tool --help for the commands)\n";
    return kUsage;
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0;
}

bool readSurfaceFile(const std::string& path, SurfaceFileReader& reader) {
    if (reader.read(path)) {
        return true;
    }
    std::string reason = reader.error();
    if (reader.errorLine() > 0) {
        const std::string prefix = "line " + std::to_string(reader.errorLine()) + ": ";
        if (reason.compare(0, prefix.size(), prefix) == 0) {
            reason.erase(0, prefix.size());
        }
        std::cerr << path << ":" << reader.errorLine() << ": " << reason << "\n";
    } else {
        std::cerr << path << ": " << reason << "\n";
    }
    return false;
}

void openSurface(BSplineSurface& surface, const SurfaceFileData& data) {
    surface.reset();
    freeAllDisplayObjects();
    surface = BSplineSurface(data);
    surface.update();
}

json point(const Point3& p) {
    return json::array({p.x, p.y, p.z});
}

json points(const std::vector<Point3>& ps) {
    json result = json::array();
    for (const Point3& p : ps) {
        result.push_back(point(p));
    }
    return result;
}

void print(const json& object) {
    std::cout << object.dump() << "\n";
}

int writeSurfaceText(const std::string& text, const std::string& outPath) {
    if (outPath.empty()) {
        std::cout << text;
        return std::cout.good() ? kOk : kFailed;
    }
    std::string error;
    if (!writeFileReplacing(outPath, text, error)) {
        std::cerr << outPath << ": " << error << "\n";
        return kFailed;
    }
    return kOk;
}

} // namespace tool
