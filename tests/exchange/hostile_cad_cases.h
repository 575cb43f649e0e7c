// Hostile STEP and IGES files, each made from one of our own exports by a small change: what
// crashes, aborts, loops or floods the translator, and numbers that are no numbers. Each must be
// refused with its message, whatever the translator does with it. Shared by the tool's, the
// editor's and the end-to-end tests; the files are made at test time.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostile_cad {

// Our own exports of examples/saddle.dat (order 3 by 3, 5 x 5 points) and
// examples/quarter_cylinder.dat (rational), the files every case starts from.
struct Bases {
    std::string saddleStep;
    std::string saddleIges;
    std::string cylinderStep;
    std::string cylinderIges;
};

struct CadCase {
    const char* name;
    const char* extension; // ".step" or ".igs"
    std::function<std::string(const Bases&)> contents;
    // The refusal holds one of these.
    std::vector<std::string> messages;
};

// The CPU time the cases that loop or parse for long are given before they are stopped.
inline constexpr int kTimeLimit = 3;

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("fixture base lacks \"" + from + "\"");
    }
    return text.replace(at, from.size(), to);
}

// The saddle's centre control point (the 13th of 25), whose first coordinate is 0.
inline std::string centrePointWith(const std::string& step, const std::string& x) {
    const std::string head = "#47 = CARTESIAN_POINT('',(";
    const std::size_t at = step.find(head);
    if (at == std::string::npos) {
        throw std::runtime_error("fixture base lacks the centre point");
    }
    const std::size_t comma = step.find(',', at + head.size());
    std::string out = step;
    return out.replace(at + head.size(), comma - at - head.size(), x);
}

// IGES in its fixed columns: the directory and parameter sections taken apart by entry and put
// back, so that an entity's parameters can be changed or entities added.
struct Iges {
    std::vector<std::string> start, global, directory; // directory: 72 columns a line
    std::map<int, std::string> parameters;             // by directory entry

    explicit Iges(const std::string& text) {
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string line = text.substr(from, end - from);
            from = end + 1;
            if (line.size() < 73) {
                continue;
            }
            const char section = line[72];
            if (section == 'S') {
                start.push_back(line.substr(0, 72));
            } else if (section == 'G') {
                global.push_back(line.substr(0, 72));
            } else if (section == 'D') {
                directory.push_back(line.substr(0, 72));
            } else if (section == 'P') {
                std::string data = line.substr(0, 64);
                while (!data.empty() && data.back() == ' ') {
                    data.pop_back();
                }
                parameters[std::atoi(line.substr(64, 8).c_str())] += data;
            }
        }
    }

    // A new entity of the given type and parameters; its directory entry's line.
    int add(int type, const std::string& data) {
        const auto field = [](long value) {
            std::string text = std::to_string(value);
            return std::string(8 - text.size(), ' ') + text;
        };
        const int entry = static_cast<int>(directory.size()) + 1;
        directory.push_back(field(type) + field(1) + field(0) + field(0) + field(0) + field(0) +
                            field(0) + field(0) + "00000000");
        directory.push_back(field(type) + field(0) + field(0) + field(1) + field(0) +
                            std::string(24, ' ') + field(0));
        parameters[entry] = data;
        return entry;
    }

    // The parameters of the first entity of type, split at the commas.
    std::vector<std::string> fieldsOf(int type, int& entry) const {
        for (const auto& [e, data] : parameters) {
            if (data.rfind(std::to_string(type) + ",", 0) == 0) {
                entry = e;
                std::vector<std::string> fields;
                std::string field;
                for (char c : data.substr(0, data.find(';'))) {
                    if (c == ',') {
                        fields.push_back(field);
                        field.clear();
                    } else {
                        field += c;
                    }
                }
                fields.push_back(field);
                return fields;
            }
        }
        throw std::runtime_error("fixture base lacks an entity " + std::to_string(type));
    }

    void setFields(int entry, const std::vector<std::string>& fields) {
        std::string data;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            data += (k == 0 ? "" : ",") + fields[k];
        }
        parameters[entry] = data + ";";
    }

    std::string text() const {
        const auto number = [](char section, std::size_t n) {
            std::string digits = std::to_string(n);
            return std::string(1, section) + std::string(7 - digits.size(), '0') + digits;
        };
        std::vector<std::string> lines;
        std::map<int, std::pair<std::size_t, std::size_t>> placed; // first line, count
        for (const auto& [entry, data] : parameters) {
            const std::size_t first = lines.size() + 1;
            std::string rest = data;
            while (!rest.empty()) {
                std::size_t cut = rest.size();
                if (cut > 64) {
                    const std::size_t comma = rest.rfind(',', 63);
                    cut = comma == std::string::npos ? 64 : comma + 1;
                }
                std::string digits = std::to_string(entry);
                lines.push_back(rest.substr(0, cut) + std::string(64 - cut, ' ') +
                                std::string(8 - digits.size(), '0') + digits);
                rest.erase(0, cut);
            }
            placed[entry] = {first, lines.size() + 1 - first};
        }
        std::string out;
        for (std::size_t k = 0; k < start.size(); ++k) {
            out += start[k] + number('S', k + 1) + "\n";
        }
        for (std::size_t k = 0; k < global.size(); ++k) {
            out += global[k] + number('G', k + 1) + "\n";
        }
        for (std::size_t k = 0; k < directory.size(); ++k) {
            std::string line = directory[k];
            const int entry = static_cast<int>(k) / 2 * 2 + 1;
            if (placed.count(entry) != 0) {
                const std::string value =
                    std::to_string(k % 2 == 0 ? placed[entry].first : placed[entry].second);
                line.replace(k % 2 == 0 ? 8 : 24, 8, std::string(8 - value.size(), ' ') + value);
            }
            out += line + number('D', k + 1) + "\n";
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            out += lines[k] + number('P', k + 1) + "\n";
        }
        std::string tail = number('S', start.size()) + number('G', global.size()) +
                           number('D', directory.size()) + number('P', lines.size());
        return out + tail + std::string(72 - tail.size(), ' ') + "T0000001\n";
    }
};

// The quarter cylinder's IGES with its second weight (0.7071...) replaced.
inline std::string igesWeight(const Bases& bases, const std::string& weight) {
    Iges iges(bases.cylinderIges);
    int entry = 0;
    std::vector<std::string> fields = iges.fieldsOf(128, entry);
    const int k1 = std::stoi(fields[1]);
    const int k2 = std::stoi(fields[2]);
    const int m1 = std::stoi(fields[3]);
    const int m2 = std::stoi(fields[4]);
    fields.at(10 + (k1 + m1 + 2) + (k2 + m2 + 2) + 1) = weight;
    iges.setFields(entry, fields);
    return iges.text();
}

inline const std::vector<CadCase>& cases() {
    static const std::vector<CadCase> all = {
        {"SelfReferencingCompositeCurves",
         ".igs",
         [](const Bases& b) {
             // Two composite curves that hold each other and themselves, the outer boundary of
             // the trimmed surface.
             Iges iges(b.saddleIges);
             const int first = static_cast<int>(iges.directory.size()) + 1;
             iges.add(102,
                      "102,2," + std::to_string(first) + "," + std::to_string(first + 2) + ";");
             iges.add(102, "102,1," + std::to_string(first) + ";");
             const int onSurface = iges.add(142, "142,1,3," + std::to_string(first) + ",0,1;");
             iges.parameters[1] = "144,3,1,0," + std::to_string(onSurface) + ";";
             return iges.text();
         },
         // Its listing of faces or its import, whichever the caller runs first.
         {"the translator crashed on this file (segmentation fault)",
          "the translator ended without an answer"}},
        {"DeepNesting",
         ".step",
         [](const Bases& b) {
             return centrePointWith(b.saddleStep,
                                    std::string(100000, '(') + "0." + std::string(100000, ')'));
         },
         {"not a readable STEP file", "is damaged", "the translator crashed on this file"}},
        {"DegreeChangedTo25",
         ".step",
         [](const Bases& b) {
             return replaced(b.saddleStep, "B_SPLINE_SURFACE_WITH_KNOTS('',2,",
                             "B_SPLINE_SURFACE_WITH_KNOTS('',25,");
         },
         {"face 1: Open CASCADE cannot give the surface's B-spline"}},
        {"CoordinateOf1e308",
         ".step",
         [](const Bases& b) { return centrePointWith(b.saddleStep, "1.E308"); },
         {"the translator took more than " + std::to_string(kTimeLimit) + " s; it was stopped"}},
        {"HugeK1AndK2WithShortData",
         ".igs",
         [](const Bases& b) {
             Iges iges(b.saddleIges);
             int entry = 0;
             std::vector<std::string> fields = iges.fieldsOf(128, entry);
             fields[1] = "30000";
             fields[2] = "30000";
             iges.setFields(entry, fields);
             return iges.text();
         },
         {"the IGES file is damaged", "of memory; it was stopped", "the IGES translator failed"}},
        {"CoordinateOf1e309",
         ".step",
         [](const Bases& b) { return centrePointWith(b.saddleStep, "1.E309"); },
         {"entity #47: the point has the coordinate inf: coordinates must be finite numbers"}},
        {"StepWeightOf1e309",
         ".step",
         [](const Bases& b) {
             return replaced(b.cylinderStep, "(7.0710678118654757E-01,", "(1.E309,");
         },
         {"the surface's weight 3 is inf: weights must be finite numbers"}},
        {"StepWeightOf0",
         ".step",
         [](const Bases& b) {
             return replaced(b.cylinderStep, "(7.0710678118654757E-01,", "(0.,");
         },
         {"the surface's weight 3 is 0: a rational surface needs weights above 0"}},
        {"IgesWeightOf1e309",
         ".igs",
         [](const Bases& b) { return igesWeight(b, "1.E309"); },
         {"entity 3 (line D3): the surface's weight 2 is inf: weights must be finite numbers"}},
        {"IgesWeightOf0",
         ".igs",
         [](const Bases& b) { return igesWeight(b, "0."); },
         {"entity 3 (line D3): the surface's weight 2 is 0: a rational surface needs weights "
          "above 0"}},
        {"IgesWeightOfMinus1",
         ".igs",
         [](const Bases& b) { return igesWeight(b, "-1."); },
         {"entity 3 (line D3): the surface's weight 2 is -1: a rational surface needs weights "
          "above 0"}},
        {"ListOf200003Numbers",
         ".step",
         [](const Bases& b) {
             std::string zeros;
             for (int k = 0; k < 200003; ++k) {
                 zeros += "0.,";
             }
             return replaced(b.saddleStep, "(3,1,1,3),(3,1,1,3),(\n    ",
                             "(3,1,1,3),(3,1,1,3),(\n    " + zeros);
         },
         {"the translator took more than " + std::to_string(kTimeLimit) + " s; it was stopped",
          "the STEP file holds no surface", "is damaged"}},
    };
    return all;
}

// Test names and failure messages show the case by its name.
inline void PrintTo(const CadCase& c, std::ostream* out) {
    *out << c.name;
}

// The case's refusal names one of its messages.
inline bool namesItsReason(const CadCase& c, const std::string& text) {
    for (const std::string& m : c.messages) {
        if (text.find(m) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace hostile_cad
