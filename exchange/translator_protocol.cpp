// The translator child's request arguments and reply fields, both directions.
#include "exchange/translator_protocol.h"

#include "io/surface_file_reader.h"
#include "io/surface_file_writer.h"

#include <charconv>

namespace translator {
namespace {

bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

const char* formatWord(ExchangeFormat format) {
    return format == ExchangeFormat::Step ? "step" : "iges";
}

bool formatOfWord(const std::string& word, ExchangeFormat& format) {
    if (word == "step" || word == "iges") {
        format = word == "step" ? ExchangeFormat::Step : ExchangeFormat::Iges;
        return true;
    }
    return false;
}

} // namespace

std::string Reply::get(const std::string& name, const std::string& fallback) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return fallback;
}

std::vector<std::string> Reply::all(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : fields) {
        if (key == name) {
            values.push_back(value);
        }
    }
    return values;
}

std::string encodeReply(const Reply& reply) {
    std::string out = "reply\n";
    for (const auto& [name, value] : reply.fields) {
        out += name + " " + std::to_string(value.size()) + "\n" + value + "\n";
    }
    return out + "end\n";
}

bool decodeReply(const std::string& text, Reply& reply) {
    reply.fields.clear();
    std::size_t at = text.find("reply\n");
    if (at == std::string::npos || (at != 0 && text[at - 1] != '\n')) {
        return false;
    }
    at += 6;
    for (;;) {
        const std::size_t line = text.find('\n', at);
        if (line == std::string::npos) {
            return false;
        }
        const std::string head = text.substr(at, line - at);
        if (head == "end") {
            return true;
        }
        const std::size_t space = head.find(' ');
        std::size_t length = 0;
        const char* digits = head.data() + space + 1;
        const char* end = head.data() + head.size();
        if (space == std::string::npos || std::from_chars(digits, end, length).ptr != end ||
            line + 1 + length + 1 > text.size() || text[line + 1 + length] != '\n') {
            return false;
        }
        reply.add(head.substr(0, space), text.substr(line + 1, length));
        at = line + 1 + length + 1;
    }
}

std::vector<std::string> importArguments(const std::string& path, ExchangeFormat format,
                                         const ImportOptions& options) {
    std::vector<std::string> arguments = {"import", formatWord(format), path};
    if (options.face != 0) {
        arguments.insert(arguments.end(), {"--face", std::to_string(options.face)});
    }
    return arguments;
}

bool parseImportArguments(const std::vector<std::string>& arguments, std::string& path,
                          ExchangeFormat& format, ImportOptions& options, std::string& error) {
    if (arguments.size() < 3 || arguments[0] != "import" || !formatOfWord(arguments[1], format)) {
        error = "usage: import step|iges PATH [--face K]";
        return false;
    }
    path = arguments[2];
    for (std::size_t k = 3; k < arguments.size(); ++k) {
        if (arguments[k] == "--face" && k + 1 < arguments.size() &&
            parseInt(arguments[k + 1], options.face)) {
            ++k;
        } else {
            error = "unknown argument " + arguments[k];
            return false;
        }
    }
    return true;
}

Reply importReply(const ImportResult& result) {
    Reply reply;
    reply.add("ok", result.ok ? "1" : "0");
    if (result.ok) {
        reply.add("dat", surfaceFileText(result.data));
    }
    reply.add("error", result.error);
    for (const std::string& warning : result.warnings) {
        reply.add("warning", warning);
    }
    reply.add("faceCount", std::to_string(result.faceCount));
    reply.add("face", std::to_string(result.face));
    return reply;
}

ImportResult importResultOf(const Reply& reply) {
    ImportResult result;
    result.error = reply.get("error");
    result.warnings = reply.all("warning");
    parseInt(reply.get("faceCount", "0"), result.faceCount);
    parseInt(reply.get("face", "0"), result.face);
    if (reply.get("ok") != "1") {
        if (result.error.empty()) {
            result.error = "the translator gave no reason";
        }
        return result;
    }
    SurfaceFileReader reader;
    if (!reader.readText(reply.get("dat"))) {
        result.error = "the translator's surface does not read: " + reader.error();
        result.warnings.clear();
        return result;
    }
    result.data = std::move(reader.data);
    result.ok = true;
    result.error.clear();
    return result;
}

std::vector<std::string> exportArguments(ExchangeFormat format, const ExportOptions& options) {
    return {"export", formatWord(format), "--name", options.name};
}

bool parseExportArguments(const std::vector<std::string>& arguments, ExchangeFormat& format,
                          ExportOptions& options, std::string& error) {
    if (arguments.size() < 2 || arguments[0] != "export" || !formatOfWord(arguments[1], format)) {
        error = "usage: export step|iges [--name NAME] < SURFACE.dat";
        return false;
    }
    for (std::size_t k = 2; k < arguments.size(); ++k) {
        if (arguments[k] == "--name" && k + 1 < arguments.size()) {
            options.name = arguments[++k];
        } else {
            error = "unknown argument " + arguments[k];
            return false;
        }
    }
    return true;
}

Reply exportReply(bool ok, const std::string& bytes, const std::string& error) {
    Reply reply;
    reply.add("ok", ok ? "1" : "0");
    reply.add("bytes", ok ? bytes : std::string());
    reply.add("error", error);
    return reply;
}

bool exportResultOf(const Reply& reply, std::string& bytes, std::string& error) {
    if (reply.get("ok") != "1") {
        error = reply.get("error", "the translator gave no reason");
        return false;
    }
    bytes = reply.get("bytes");
    return true;
}

} // namespace translator
