// What passes between a caller and the translator child (velorin-translator): the request as
// command-line arguments, the reply as named fields. Both directions of each are written here,
// side by side, so that an option or a result added to ImportOptions, ExportOptions or
// ImportResult is taught to the child in one place. Internal to exchange/ and its tests.
#pragma once

#include "exchange/exchange.h"

#include <string>
#include <utility>
#include <vector>

namespace translator {

// The child's exit status when an allocation failed (its memory limit reached).
inline constexpr int kOutOfMemoryStatus = 86;

// Named byte strings, in order; a name may repeat (one "warning" each).
struct Reply {
    std::vector<std::pair<std::string, std::string>> fields;

    void add(std::string name, std::string value) {
        fields.emplace_back(std::move(name), std::move(value));
    }
    // The first value of name; fallback when there is none.
    std::string get(const std::string& name, const std::string& fallback = {}) const;
    std::vector<std::string> all(const std::string& name) const;
};

// The reply as the child writes it to its reply pipe: "reply", one "NAME LENGTH" line and the
// bytes each, "end". Progress lines ("progress 0.25") may come before it.
std::string encodeReply(const Reply& reply);
// Parses a whole reply; false when it is cut short or malformed.
bool decodeReply(const std::string& text, Reply& reply);

// A further request to a child kept waiting, on its standard input: its arguments as the fields
// "argument" of a reply's framing. decodeRequest takes a whole request at the start of text and
// says how many bytes it took; false when text holds none yet (or a malformed one).
std::string encodeRequest(const std::vector<std::string>& arguments);
bool decodeRequest(const std::string& text, std::vector<std::string>& arguments, std::size_t& used);

// Import: "import FORMAT PATH" and the options.
std::vector<std::string> importArguments(const std::string& path, ExchangeFormat format,
                                         const ImportOptions& options);
// False, with the reason, for arguments the child does not understand.
bool parseImportArguments(const std::vector<std::string>& arguments, std::string& path,
                          ExchangeFormat& format, ImportOptions& options, std::string& error);
Reply importReply(const ImportResult& result);
// The result of a reply; a surface text that does not read is an error.
ImportResult importResultOf(const Reply& reply);

// The faces listing: "faces FORMAT PATH".
std::vector<std::string> facesArguments(const std::string& path, ExchangeFormat format);
bool parseFacesArguments(const std::vector<std::string>& arguments, std::string& path,
                         ExchangeFormat& format, std::string& error);
Reply faceListReply(const FaceList& list);
FaceList faceListOf(const Reply& reply);

// Export: "export FORMAT" and the options; the surface's ".dat" text is the child's input.
std::vector<std::string> exportArguments(ExchangeFormat format, const ExportOptions& options);
bool parseExportArguments(const std::vector<std::string>& arguments, ExchangeFormat& format,
                          ExportOptions& options, std::string& error);
Reply exportReply(bool ok, const std::string& bytes, const std::string& error);
bool exportResultOf(const Reply& reply, std::string& bytes, std::string& error);

} // namespace translator

namespace translator {

// The child's main: velorin-translator import|export ..., its reply on descriptor 3 (standard
// output when 3 is not open). Exit 0 once it has replied, whatever the reply says.
int childMain(int argc, char** argv);

} // namespace translator
