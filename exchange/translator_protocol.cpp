// The translator child's request arguments and reply fields, both directions.
#include "exchange/translator_protocol.h"

#include "io/surface_file_reader.h"
#include "io/surface_file_writer.h"

#include <algorithm>
#include <charconv>

namespace translator {
namespace {

// Doubles as their shortest exact text, so that they come back bit for bit.
std::string exact(double value) {
    // The shortest round-trip form of a double takes far fewer than 64 characters, so the error
    // code in r needs no look. The text does not follow the locale: 0.1 gives "0.1" whatever the
    // decimal sign set for the program.
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// True when the whole text is one number: "1.5" passes, while "1.5 " and "+1.5" fail, since
// from_chars skips no blanks and takes no plus sign. On empty text value stays as the caller set
// it.
bool parseDouble(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// For fields where a bad number must not stop the reading: empty or out-of-range text gives 0.0.
// The result of parseDouble is dropped, so a caller that has to tell a bad number from a real 0
// uses parseDouble itself.
double doubleOf(const std::string& text) {
    double value = 0.0;
    parseDouble(text, value);
    return value;
}

// Loops of (u, v) pairs: a pair a line, an empty line after each loop.
std::string loopsText(const std::vector<TrimLoop>& loops) {
    std::string out;
    for (const TrimLoop& loop : loops) {
        for (const auto& [u, v] : loop) {
            out += exact(u) + " " + exact(v) + "\n";
        }
        // The empty line is the separator that loopsOf splits on. A loop without points writes
        // this line alone and is dropped when read back, so the number of loops survives only if
        // each has a point.
        out += "\n";
    }
    return out;
}

std::vector<TrimLoop> loopsOf(const std::string& text) {
    std::vector<TrimLoop> loops;
    TrimLoop loop;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(from, end - from);
        // At the last line without a line feed, end is text.size(), so from passes the size and
        // the loop stops.
        from = end + 1;
        const std::size_t space = line.find(' ');
        // A line without a blank cannot be a pair, so it closes the current loop just as an empty
        // one does. Several such lines in a row add no empty loops.
        if (line.empty() || space == std::string::npos) {
            if (!loop.empty()) {
                loops.push_back(std::move(loop));
                // A moved-from vector is valid but its content is unspecified; clearing it gives
                // the next loop a known empty start.
                loop.clear();
            }
            continue;
        }
        loop.emplace_back(doubleOf(line.substr(0, space)), doubleOf(line.substr(space + 1)));
    }
    // Keeps a last loop that no empty line closed.
    if (!loop.empty()) {
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Same whole-text rule as parseDouble. Text without a number, or with one too large for an int,
// leaves value as it was, which lets callers rely on the default already in place.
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

// The first field of that name wins. The fallback stands for a missing field only: one that is
// present but empty gives an empty string, so callers that want words for an empty error test for
// it themselves.
std::string Reply::get(const std::string& name, const std::string& fallback) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return fallback;
}

// Values in the order they were added, which keeps repeated fields such as "argument", "warning"
// and "face" in sequence.
std::vector<std::string> Reply::all(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : fields) {
        if (key == name) {
            values.push_back(value);
        }
    }
    return values;
}

// Each field is a head line with name and byte count, then the value and a line feed: ok with "1"
// becomes "ok 1", then "1". Because the count is given, a value may hold line feeds, an "end" line
// or binary bytes. A name must hold neither a blank nor a line feed, as the head is split at its
// first blank.
std::string encodeReply(const Reply& reply) {
    std::string out = "reply\n";
    for (const auto& [name, value] : reply.fields) {
        out += name + " " + std::to_string(value.size()) + "\n" + value + "\n";
    }
    return out + "end\n";
}

// Child::answer calls this whenever the bytes so far finish with "end" and a line feed, which may
// also happen in the middle of a value. False then means that reading goes on, and the next call
// starts again from the beginning of the text.
bool decodeReply(const std::string& text, Reply& reply) {
    // Earlier tries on a partial text may have left fields in the same reply; without this they
    // would appear twice. After a false return, fields may hold those read before the failure.
    reply.fields.clear();
    std::size_t at = text.find("reply\n");
    // Other lines, such as progress, may come before the reply, but the word has to begin a line:
    // "noreply" does not count.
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
        // Tested only where a head is due, so an "end" line inside a value is passed over with
        // that value. Whatever follows the closing line is ignored.
        if (head == "end") {
            return true;
        }
        const std::size_t space = head.find(' ');
        std::size_t length = 0;
        // Without a blank, space is npos and npos + 1 wraps to 0, so digits still points into
        // head; the test below then refuses the head before parsing it.
        const char* digits = head.data() + space + 1;
        const char* end = head.data() + head.size();
        if (space == std::string::npos || std::from_chars(digits, end, length).ptr != end ||
            line + 1 + length + 1 > text.size() || text[line + 1 + length] != '\n') {
            return false;
        }
        reply.add(head.substr(0, space), text.substr(line + 1, length));
        // Steps over the value and its line feed. In a reply whose one field is ok with "1", the
        // head starts at 6 and its line feed is at 10, the value is at 11, and the next head is at
        // 13.
        at = line + 1 + length + 1;
    }
}

// A request uses the reply's framing with each argument as a field of the same name, so paths and
// names with blanks or line feeds need no quoting.
std::string encodeRequest(const std::vector<std::string>& arguments) {
    Reply request;
    for (const std::string& argument : arguments) {
        request.add("argument", argument);
    }
    return encodeReply(request);
}

// Reads a request from the front of text and sets used to the offset just past it, where the input
// sent after the request begins. For the single argument "serve" the head's line feed is at 16,
// the "end" line starts at 23, and used is 27. False covers both a request that is not whole yet
// and one that is malformed.
bool decodeRequest(const std::string& text, std::vector<std::string>& arguments,
                   std::size_t& used) {
    // The framing's end is the first "end" line after whole fields: found by walking them.
    if (text.rfind("reply\n", 0) != 0) {
        return false;
    }
    std::size_t at = 6;
    for (;;) {
        const std::size_t line = text.find('\n', at);
        if (line == std::string::npos) {
            return false;
        }
        if (text.compare(at, line - at, "end") == 0) {
            used = line + 1;
            Reply request;
            // The walk above looks at lengths alone; this second pass also checks the line feed
            // after each value and collects the fields. It gets the request's own bytes, without
            // the input behind them.
            if (!decodeReply(text.substr(0, used), request)) {
                return false;
            }
            arguments = request.all("argument");
            // The counts differ when a field has another name than "argument", and the request is
            // then refused, though arguments has already been overwritten.
            return arguments.size() == request.fields.size();
        }
        // The search can run past the head into the value, hence the test of space against line.
        const std::size_t space = text.find(' ', at);
        std::size_t length = 0;
        if (space == std::string::npos || space > line ||
            std::from_chars(text.data() + space + 1, text.data() + line, length).ptr !=
                text.data() + line ||
            length > text.size()) {
            return false;
        }
        // The length has been held to text.size() by now, so this sum cannot wrap round. Landing
        // past the end means the value has not fully arrived.
        at = line + 1 + length + 1;
        if (at > text.size()) {
            return false;
        }
    }
}

std::vector<std::string> importArguments(const std::string& path, ExchangeFormat format,
                                         const ImportOptions& options) {
    std::vector<std::string> arguments = {"import", formatWord(format), path};
    // A zero face or tolerance is left out, and the parser then leaves that option as its caller
    // set it.
    if (options.face != 0) {
        arguments.insert(arguments.end(), {"--face", std::to_string(options.face)});
    }
    if (options.tolerance != 0.0) {
        arguments.insert(arguments.end(), {"--tolerance", exact(options.tolerance)});
    }
    if (options.exact) {
        arguments.push_back("--exact");
    }
    return arguments;
}

bool parseImportArguments(const std::vector<std::string>& arguments, std::string& path,
                          ExchangeFormat& format, ImportOptions& options, std::string& error) {
    if (arguments.size() < 3 || arguments[0] != "import" || !formatOfWord(arguments[1], format)) {
        error = "usage: import step|iges PATH [--face K] [--tolerance T] [--exact]";
        return false;
    }
    path = arguments[2];
    // The path is taken by position, so one that starts with "--" is still a path. Options may
    // come in any order, and a repeated one overrides the earlier. An option whose value is
    // missing or not a number falls through to the last branch and is itself reported as unknown.
    for (std::size_t k = 3; k < arguments.size(); ++k) {
        if (arguments[k] == "--face" && k + 1 < arguments.size() &&
            parseInt(arguments[k + 1], options.face)) {
            ++k;
        } else if (arguments[k] == "--tolerance" && k + 1 < arguments.size() &&
                   parseDouble(arguments[k + 1], options.tolerance)) {
            ++k;
        } else if (arguments[k] == "--exact") {
            options.exact = true;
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
    // The surface goes along only with success; importResultOf looks for it only after seeing "ok"
    // as "1". The other fields are sent either way, so a failure still carries its warnings and
    // face count.
    if (result.ok) {
        reply.add("dat", surfaceFileText(result.data));
    }
    reply.add("error", result.error);
    for (const std::string& warning : result.warnings) {
        reply.add("warning", warning);
    }
    reply.add("faceCount", std::to_string(result.faceCount));
    reply.add("face", std::to_string(result.face));
    reply.add("deviation", exact(result.deviation));
    reply.add("tolerance", exact(result.tolerance));
    reply.add("kept", exact(result.kept));
    reply.add("boundary", loopsText(result.boundary));
    return reply;
}

ImportResult importResultOf(const Reply& reply) {
    ImportResult result;
    result.error = reply.get("error");
    result.warnings = reply.all("warning");
    parseInt(reply.get("faceCount", "0"), result.faceCount);
    parseInt(reply.get("face", "0"), result.face);
    result.deviation = doubleOf(reply.get("deviation", "0"));
    result.tolerance = doubleOf(reply.get("tolerance", "0"));
    result.kept = doubleOf(reply.get("kept", "1"));
    result.boundary = loopsOf(reply.get("boundary"));
    if (reply.get("ok") != "1") {
        // importReply always writes an error field, even an empty one, so get's fallback would not
        // apply here and the emptiness is tested instead.
        if (result.error.empty()) {
            result.error = "the translator gave no reason";
        }
        return result;
    }
    SurfaceFileReader reader;
    // A reply can be well framed and still hold a surface the reader refuses. That turns the
    // success into a failure, and the warnings, which belonged to the import, go with it.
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

std::vector<std::string> facesArguments(const std::string& path, ExchangeFormat format) {
    return {"faces", formatWord(format), path};
}

bool parseFacesArguments(const std::vector<std::string>& arguments, std::string& path,
                         ExchangeFormat& format, std::string& error) {
    if (arguments.size() != 3 || arguments[0] != "faces" || !formatOfWord(arguments[1], format)) {
        error = "usage: faces step|iges PATH";
        return false;
    }
    path = arguments[2];
    return true;
}

// One face a line: its fields in FaceInfo's order, separated by blanks (the surface type has
// none).
Reply faceListReply(const FaceList& list) {
    Reply reply;
    reply.add("ok", list.ok ? "1" : "0");
    reply.add("error", list.error);
    reply.add("defaultFace", std::to_string(list.defaultFace));
    for (const std::string& warning : list.warnings) {
        reply.add("warning", warning);
    }
    for (const FaceInfo& f : list.faces) {
        reply.add("face", std::to_string(f.index) + " " + f.surface + " " + (f.exact ? "1" : "0") +
                              " " + (f.trimmed ? "1" : "0") + " " + (f.rational ? "1" : "0") + " " +
                              std::to_string(f.orderU) + " " + std::to_string(f.orderV) + " " +
                              std::to_string(f.pointsU) + " " + std::to_string(f.pointsV) + " " +
                              exact(f.size) + " " + exact(f.area) + " " + exact(f.kept));
    }
    return reply;
}

FaceList faceListOf(const Reply& reply) {
    FaceList list;
    list.ok = reply.get("ok") == "1";
    list.error = reply.get("error");
    parseInt(reply.get("defaultFace", "0"), list.defaultFace);
    list.warnings = reply.all("warning");
    for (const std::string& line : reply.all("face")) {
        std::vector<std::string> words;
        std::size_t from = 0;
        // The bound includes line.size() so that an empty last word counts: "a b" gives two words,
        // and "a " gives "a" and an empty one. After the last word from is line.size() + 1, which
        // ends the loop.
        while (from <= line.size()) {
            const std::size_t space = std::min(line.find(' ', from), line.size());
            words.push_back(line.substr(from, space - from));
            from = space + 1;
        }
        // Must match the number of words faceListReply writes for a face; a field added there
        // needs a change here and in the indexes below. One bad line drops the faces already read,
        // so the caller gets no partial list.
        if (words.size() != 12) {
            list.ok = false;
            list.error = "the translator's face listing does not read";
            list.faces.clear();
            return list;
        }
        FaceInfo f;
        parseInt(words[0], f.index);
        f.surface = words[1];
        f.exact = words[2] == "1";
        f.trimmed = words[3] == "1";
        f.rational = words[4] == "1";
        parseInt(words[5], f.orderU);
        parseInt(words[6], f.orderV);
        parseInt(words[7], f.pointsU);
        parseInt(words[8], f.pointsV);
        f.size = doubleOf(words[9]);
        f.area = doubleOf(words[10]);
        f.kept = doubleOf(words[11]);
        list.faces.push_back(f);
    }
    return list;
}

std::vector<std::string> exportArguments(ExchangeFormat format, const ExportOptions& options) {
    // startChild looks for "export" and "iges" in the first two places to decide whether a
    // translator started ahead may serve, so their order matters beyond the parser. The name is
    // sent even when empty.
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
            // Takes the next argument whatever it looks like, so a name that is empty or starts
            // with "--" comes through unchanged.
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

// Sets just one of its outputs: error on failure, bytes on success. The other keeps what the
// caller had in it.
bool exportResultOf(const Reply& reply, std::string& bytes, std::string& error) {
    if (reply.get("ok") != "1") {
        error = reply.get("error", "the translator gave no reason");
        return false;
    }
    bytes = reply.get("bytes");
    return true;
}

} // namespace translator
