// The velorin Python module: the editor's surfaces on numpy arrays. Conversion of arrays and
// errors only; every number comes from surface/, io/ and exchange/ as the editor and
// velorin-tool compute it.
#include "exchange/exchange.h"
#include "io/point_file.h"
#include "io/surface_file_reader.h"
#include "kernel/knot_vector.h"
#include "kernel/number_text.h"
#include "surface/bspline_surface.h"
#include "surface/deviation.h"
#include "surface/point_move.h"
#include "surface/point_selection.h"
#include "surface/surface_fitting.h"
#include "surface/surface_probe.h"
#include "surface/surface_samples.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace py = pybind11;

namespace {

// velorin.FileFormatError, made at import.
PyObject* fileFormatError = nullptr;

// A refusal the tool would print: ValueError with its text.
[[noreturn]] void refuse(const std::string& message) {
    // pybind11 turns py::value_error into a Python ValueError when it leaves the bound function,
    // so a helper at any depth can refuse by throwing.
    throw py::value_error(message);
}

[[noreturn]] void raiseFileFormat(const std::string& message, int line) {
    // The exception object is made by calling the Python class, since it has to carry the extra
    // attribute line. The global is only borrowed here, so its reference count stays as it was.
    // PyErr_SetObject makes the object the pending error, and error_already_set then picks that up
    // and carries it through the C++ frames.
    py::object error = py::reinterpret_borrow<py::object>(fileFormatError)(message);
    error.attr("line") = line;
    PyErr_SetObject(fileFormatError, error.ptr());
    throw py::error_already_set();
}

[[noreturn]] void raiseOsError(int code, const std::string& path) {
    // PyErr_SetFromErrnoWithFilename reads errno, which may have changed since the call that
    // failed, so the code is passed in and put back first. Python picks the subclass by the
    // number: ENOENT arrives as FileNotFoundError, EISDIR as IsADirectoryError.
    errno = code;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
}

// Writes a shape as Python prints a tuple, for error messages: (4, 5, 3), then (7,) with the
// trailing comma for one dimension, and () for a scalar.
std::string shapeText(const py::array& a) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) {
        text += (i ? ", " : "") + std::to_string(a.shape(i));
    }
    return text + (a.ndim() == 1 ? ",)" : ")");
}

// An array of real numbers, converted to float64 where it is of another real type; anything
// else (complex, strings, objects) is refused naming the argument.
py::array_t<double> realArray(const py::handle& value, const char* name) {
    py::array a;
    try {
        // numpy's asarray does the conversion, so lists, scalars and arrays of any layout are
        // taken. An error it raises, for a ragged list for example, is replaced by one ValueError
        // that names the argument.
        a = py::module_::import("numpy").attr("asarray")(value);
    } catch (py::error_already_set&) {
        refuse(std::string(name) + " must be an array of real numbers");
    }
    const char kind = a.dtype().kind();
    // The accepted kinds are float, signed integer, unsigned integer and bool. The test has to
    // stand before astype, which would parse strings such as "1.5" into numbers and would drop the
    // imaginary part of complex ones.
    if (kind != 'f' && kind != 'i' && kind != 'u' && kind != 'b') {
        refuse(std::string(name) + " must be an array of real numbers, not of dtype " +
               py::str(a.dtype()).cast<std::string>());
    }
    // With copy=False an array that is float64 already comes back as it is, so the result may
    // share memory with the caller's array: read it, do not write to it. Its strides may be
    // anything, so elements are reached through unchecked or at, not through a flat pointer.
    return py::array_t<double>::ensure(a.attr("astype")("float64", py::arg("copy") = false));
}

ParamDirection direction(const std::string& text) {
    if (text == "u" || text == "U") {
        return ParamDirection::U;
    }
    if (text == "v" || text == "V") {
        return ParamDirection::V;
    }
    // Either case of each letter is accepted; other text, the empty one included, is refused. No
    // return follows because refuse does not come back.
    refuse("direction must be \"u\" or \"v\", not \"" + text + "\"");
}

// One surface, never changed after construction: the operations return new ones, so that the
// arrays and probes handed out stay true.
class Surface {
public:
    // Takes the data over without checking it: an undrawable surface can be held, and usable() is
    // where it is refused. Copies of a Surface share one BSplineSurface through the pointer, so
    // nothing may change it once the Surface has been handed out.
    explicit Surface(SurfaceFileData&& data)
        : surface(std::make_shared<BSplineSurface>(std::move(data))) {}

    // Gives the surface without the usable check, for callers that must also work on an undrawable
    // one, such as the properties and the repr.
    const BSplineSurface& get() const { return *surface; }

    // The surface is usable, or a ValueError naming why.
    const BSplineSurface& usable() const {
        if (!surface->isUsable()) {
            refuse("the surface cannot be drawn: " + surface->unusableReason());
        }
        return *surface;
    }

private:
    std::shared_ptr<BSplineSurface> surface;
};

// The strict way to a Surface, taken by the constructor and by the fits: data that cannot be drawn
// raises ValueError. readSurface builds its Surface directly instead, so that a file holding an
// undrawable surface can still be inspected.
Surface fromData(SurfaceFileData&& data) {
    Surface s(std::move(data));
    s.usable();
    return s;
}

// The points of a (NU, NV, 3) array into the grid's rows along V: grid[j][i] = points[i, j].
ControlGrid gridOf(const py::handle& value) {
    py::array_t<double> points = realArray(value, "points");
    // The number of dimensions is tested first, since shape(2) is only valid where there are
    // three. Asking for at least one point each way is what lets construct read grid[0]
    // afterwards.
    if (points.ndim() != 3 || points.shape(2) != 3 || points.shape(0) < 1 || points.shape(1) < 1) {
        refuse("points must have the shape (NU, NV, 3) with NU, NV >= 1; got " + shapeText(points));
    }
    const auto p = points.unchecked<3>();
    const py::ssize_t nu = p.shape(0);
    const py::ssize_t nv = p.shape(1);
    // The two indices swap on the way in, because the grid is stored row by row. An array of shape
    // (5, 4, 3) becomes 4 rows of 5 points, and points[2, 1] lands in grid[1][2].
    ControlGrid grid(static_cast<std::size_t>(nv),
                     std::vector<Point3>(static_cast<std::size_t>(nu)));
    for (py::ssize_t i = 0; i < nu; ++i) {
        for (py::ssize_t j = 0; j < nv; ++j) {
            const Point3 q{p(i, j, 0), p(i, j, 1), p(i, j, 2)};
            // NaN and infinity are stopped here, where the message can still name the element by
            // the indices the user knows.
            if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
                refuse("points[" + std::to_string(i) + ", " + std::to_string(j) +
                       "] is not a finite point");
            }
            grid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = q;
        }
    }
    return grid;
}

WeightGrid weightsOf(const py::handle& value, py::ssize_t nu, py::ssize_t nv) {
    // nu and nv are the counts of the point grid already read, so weights given the wrong way
    // round, as (NV, NU), are refused unless the two counts are equal. The result is transposed
    // just as the points are, which keeps weight [i, j] with point [i, j].
    py::array_t<double> weights = realArray(value, "weights");
    if (weights.ndim() != 2 || weights.shape(0) != nu || weights.shape(1) != nv) {
        refuse("weights must have the shape (" + std::to_string(nu) + ", " + std::to_string(nv) +
               ") of the points; got " + shapeText(weights));
    }
    const auto w = weights.unchecked<2>();
    WeightGrid grid(static_cast<std::size_t>(nv),
                    std::vector<double>(static_cast<std::size_t>(nu)));
    for (py::ssize_t i = 0; i < nu; ++i) {
        for (py::ssize_t j = 0; j < nv; ++j) {
            const double x = w(i, j);
            // The condition states what must hold and is then negated, so NaN is refused along
            // with 0, negative numbers and infinity.
            if (!(std::isfinite(x) && x > 0.0)) {
                refuse("weights[" + std::to_string(i) + ", " + std::to_string(j) + "] is " +
                       shortestText(x) + ": a rational surface needs finite weights above 0");
            }
            grid[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = x;
        }
    }
    return grid;
}

KnotVector knotsOf(const py::handle& value, const char* name) {
    py::array_t<double> knots = realArray(value, name);
    // Only the form is checked in this function: one dimension, and finite numbers. How many knots
    // the surface needs and whether they ascend is not looked at here.
    if (knots.ndim() != 1) {
        refuse(std::string(name) + " must be one-dimensional; got " + shapeText(knots));
    }
    const auto k = knots.unchecked<1>();
    KnotVector result(static_cast<std::size_t>(k.shape(0)));
    for (py::ssize_t i = 0; i < k.shape(0); ++i) {
        if (!std::isfinite(k(i))) {
            refuse(std::string(name) + "[" + std::to_string(i) + "] is not a finite number");
        }
        result[static_cast<std::size_t>(i)] = k(i);
    }
    return result;
}

Surface construct(const py::handle& points, const std::pair<int, int>& orders,
                  const py::object& knotsU, const py::object& knotsV, const py::object& weights) {
    SurfaceFileData data;
    // The points come first because the weights are checked against their counts. The length of a
    // row is the count along U, the number of rows the count along V.
    data.grid = gridOf(points);
    const auto nu = static_cast<py::ssize_t>(data.grid[0].size());
    const auto nv = static_cast<py::ssize_t>(data.grid.size());
    // Both orders pass the same test, each paired with the letter that its message names. The
    // orders are stored only after both have passed.
    for (const auto& [order, name] : {std::pair{orders.first, "U"}, {orders.second, "V"}}) {
        if (order < 1 || order > kMaxOrder) {
            refuse(std::string("the order in ") + name + " is " + std::to_string(order) +
                   ": orders run from 1 to " + std::to_string(kMaxOrder));
        }
    }
    data.orderU = orders.first;
    data.orderV = orders.second;
    // None leaves the field as SurfaceFileData starts it, and the same goes for the V knots and
    // the weights below.
    if (!knotsU.is_none()) {
        data.knotsU = knotsOf(knotsU, "knots_u");
    }
    if (!knotsV.is_none()) {
        data.knotsV = knotsOf(knotsV, "knots_v");
    }
    if (!weights.is_none()) {
        data.weights = weightsOf(weights, nu, nv);
    }
    // Each argument is well formed by now; fromData asks whether they make a drawable surface
    // together.
    return fromData(std::move(data));
}

// ---- files ----

// An installed module finds the CAD translator in the bin folder of the prefix it was installed
// under; in the build tree exchange/'s own search finds the one of the build.
void findInstalledTranslator() {
    Dl_info info{};
    // Given the address of a function of this module, dladdr names the shared object that holds
    // it, which is the module's own file wherever it was installed. If that cannot be found out,
    // the translator setting stays as it is.
    if (dladdr(reinterpret_cast<void*>(&findInstalledTranslator), &info) == 0 ||
        info.dli_fname == nullptr) {
        return;
    }
    std::string folder = info.dli_fname;
    // Keeps the part up to and including the last slash: "/p/lib/velorin.so" gives "/p/lib/".
    // Without a slash find_last_of returns npos, npos + 1 wraps to 0 and the folder is empty, so
    // the path below is relative to the current folder.
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    // VELORIN_MODULE_TO_BIN must be a string literal, since the compiler joins it to the literal
    // that follows. It holds the way from the module's folder to the bin folder.
    const std::string installed = folder + VELORIN_MODULE_TO_BIN "/velorin-translator";
    // The setting changes only when an executable file is there. In a build tree, where nothing
    // lies at this path, the search in exchange/ goes on as before.
    if (access(installed.c_str(), X_OK) == 0) {
        setTranslatorProgram(installed);
    }
}

void requireRegularFile(const std::string& path) {
    struct stat st {};
    // Runs before a reader opens the file, so that a missing file or a folder becomes an OSError
    // and not a format error. Despite the name, folders are the only kind refused: a pipe or a
    // device passes. errno is handed on at once, before another call can change it.
    if (stat(path.c_str(), &st) != 0) {
        raiseOsError(errno, path);
    }
    if (S_ISDIR(st.st_mode)) {
        raiseOsError(EISDIR, path);
    }
}

SurfaceFileData parseDat(SurfaceFileReader& reader, bool ok, const std::string& path) {
    // Call this with the interpreter held, as it may raise a Python error. On success the data is
    // moved out, so the reader must not be used for it again.
    if (ok) {
        return std::move(reader.data);
    }
    std::string reason = reader.error();
    const int line = reader.errorLine();
    if (line > 0) {
        const std::string prefix = "line " + std::to_string(line) + ": ";
        if (reason.compare(0, prefix.size(), prefix) == 0) {
            reason.erase(0, prefix.size());
        }
        raiseFileFormat(path + ":" + std::to_string(line) + ": " + reason, line);
    }
    raiseFileFormat(path + ": " + reason, 0);
}

Surface readSurface(const std::string& path, const py::object& face) {
    requireRegularFile(path);
    // An extension that names no format leaves this empty, and the file is then read as .dat.
    // Comparing an empty optional with a format is simply false, so the test below needs no extra
    // check.
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    SurfaceFileReader reader;
    if (format == ExchangeFormat::Step || format == ExchangeFormat::Iges) {
        ImportOptions options;
        if (!face.is_none()) {
            options.face = face.cast<int>();
            // Faces count from 1, so 0 and negative numbers are refused before a translation is
            // started. Without a face the option keeps its default.
            if (options.face < 1) {
                refuse("face must be 1 or more, not " + std::to_string(options.face));
            }
        }
        ImportResult result;
        {
            // The interpreter is released so that other Python threads run on during the
            // translation. The closing brace takes it back before the result becomes an object or
            // an error.
            py::gil_scoped_release release;
            result = importSurface(path, options);
        }
        if (!result.ok) {
            refuse(result.error);
        }
        return Surface(std::move(result.data));
    }
    // What arrives here with a format other than .dat is one that can only be written, such as OBJ
    // or STL. A file without a known format passes on to the .dat reader.
    if (format && format != ExchangeFormat::Dat) {
        refuse(path + ": " + formatName(*format) +
               " files cannot be read; read .dat, STEP or IGES");
    }
    // Refused rather than ignored, so the caller learns that the face had no effect.
    if (!face.is_none()) {
        refuse("face is only for STEP and IGES files");
    }
    bool ok = false;
    {
        py::gil_scoped_release release;
        // ok is carried out of the braces because the failure is reported by parseDat, which
        // raises Python errors and so needs the interpreter back.
        ok = reader.read(path);
    }
    return Surface(parseDat(reader, ok, path));
}

void writeSurface(const Surface& s, const std::string& path, const py::object& grid) {
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    // Writing needs an extension that names a format, unlike reading, where an unknown one is
    // taken as .dat.
    if (!format) {
        refuse(path + ": the extension names no format; write .dat, .step, .stp, .igs, .iges, "
                      ".obj or .stl");
    }
    ExportOptions options;
    if (!grid.is_none()) {
        if (*format != ExchangeFormat::Obj && *format != ExchangeFormat::Stl) {
            refuse("grid is only for OBJ and STL meshes");
        }
        const auto cells = grid.cast<std::pair<int, int>>();
        // Without a grid the cell counts keep the defaults of ExportOptions. A given one must lie
        // between 1 and the limit in both directions, so (1, 1) is the coarsest mesh.
        if (cells.first < 1 || cells.second < 1 || cells.first > kMaxMeshCellsPerDirection ||
            cells.second > kMaxMeshCellsPerDirection) {
            refuse("grid must hold between 1 and " + std::to_string(kMaxMeshCellsPerDirection) +
                   " cells each way");
        }
        options.cellsU = cells.first;
        options.cellsV = cells.second;
    }
    // Tested before the export starts, so that an undrawable surface touches no file.
    s.usable();
    std::string error;
    bool ok = false;
    {
        py::gil_scoped_release release;
        ok = exportSurface(s.get(), path, *format, options, error);
    }
    if (!ok) {
        refuse(path + ": " + error);
    }
}

// ---- arrays out ----

py::array_t<double> pointArray(const std::vector<py::ssize_t>& shape) {
    // No strides are given, so numpy lays the array out contiguously in C order; put and the flat
    // index k rely on that.
    return py::array_t<double>(shape);
}

std::vector<py::ssize_t> withTail(const std::vector<py::ssize_t>& shape, py::ssize_t n) {
    // Adds the axis for x, y and z: the shape (4, 6) becomes (4, 6, 3), and the empty shape of two
    // scalars becomes (3,).
    std::vector<py::ssize_t> s = shape;
    s.push_back(n);
    return s;
}

// u and v broadcast against each other as numpy does, each as contiguous float64.
struct Params {
    // Both arrays hold the same number of elements in C order, so element k of u and element k of
    // v form pair k, and k is also the pair's row in the results.
    py::array_t<double> u;
    py::array_t<double> v;
    std::vector<py::ssize_t> shape;
    // The number of pairs: 1 for two scalars, 0 when some dimension is empty.
    py::ssize_t size = 0;
};

Params broadcastParams(const py::object& u, const py::object& v) {
    py::array_t<double> a = realArray(u, "u");
    py::array_t<double> b = realArray(v, "v");
    py::module_ np = py::module_::import("numpy");
    py::tuple both;
    try {
        // numpy's own rules decide: u of shape (3, 1) and v of shape (4,) give the shape (3, 4)
        // and so 12 pairs, and a scalar goes with any shape.
        both = np.attr("broadcast_arrays")(a, b);
    } catch (py::error_already_set& e) {
        // numpy reports shapes that do not fit as a ValueError, which is replaced by a message
        // giving both of them. Other errors, such as running out of memory, pass on unchanged.
        if (!e.matches(PyExc_ValueError)) {
            throw;
        }
        refuse("u of shape " + shapeText(a) + " and v of shape " + shapeText(b) +
               " do not broadcast together");
    }
    Params p;
    // Broadcast views repeat elements with zero strides: made contiguous, 0-d arrays kept.
    p.u = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(both[0]);
    p.v = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(both[1]);
    // Read from u alone, since v has the same shape after broadcasting.
    for (py::ssize_t i = 0; i < p.u.ndim(); ++i) {
        p.shape.push_back(p.u.shape(i));
    }
    p.size = p.u.size();
    return p;
}

// Runs work(begin, end) over [0, n) on up to the machine's cores, the interpreter free meanwhile.
template <class Work> void parallel(py::ssize_t n, Work work) {
    // The number of elements that earns a thread: with fewer than twice this many, everything runs
    // on the calling thread and none is started.
    constexpr py::ssize_t kPerThread = 4096;
    // hardware_concurrency may return 0 when the number of cores is unknown, and the clamp below
    // needs an upper bound of at least 1.
    const auto cores = static_cast<py::ssize_t>(std::max(1u, std::thread::hardware_concurrency()));
    // 10000 elements give 10000 / 4096 = 2 threads on a machine with two cores or more. No
    // elements give 1, so work is still called once, with an empty range.
    const py::ssize_t threads = std::clamp<py::ssize_t>(n / kPerThread, 1, cores);
    // Lasts to the end of the function, the joins included. work therefore runs without the
    // interpreter and may touch only plain memory, which is why callers fetch array pointers
    // beforehand. It must not let an exception out either, since one that leaves a std::thread
    // ends the process.
    py::gil_scoped_release release;
    if (threads == 1) {
        work(0, n);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so that the chunks cover all elements: 10001 of them on 2 threads give chunks of
    // 5001, that is [0, 5001) and [5001, 10001). The calling thread does the first chunk itself,
    // so only threads - 1 are started, and std::min cuts the last chunk at n.
    const py::ssize_t chunk = (n + threads - 1) / threads;
    for (py::ssize_t t = 1; t < threads; ++t) {
        const py::ssize_t begin = std::min(n, t * chunk);
        const py::ssize_t end = std::min(n, begin + chunk);
        // work is captured by reference, which holds because the threads are joined before this
        // function returns. begin and end belong to one turn of the loop and are copied.
        pool.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(0, std::min(n, chunk));
    for (std::thread& t : pool) {
        t.join();
    }
}

// Writes p as row k of a contiguous (..., 3) array; row 4 takes the elements 12, 13 and 14. Rows
// of different k do not overlap, so threads may write at the same time without a lock.
void put(double* out, py::ssize_t k, const Point3& p) {
    out[3 * k] = p.x;
    out[3 * k + 1] = p.y;
    out[3 * k + 2] = p.z;
}

// NaN marks a result that does not exist, so that one singular point leaves a gap in an array
// instead of failing the whole call.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
const Point3 kNanPoint{kNan, kNan, kNan};

// The first index of [begin, end) whose (u, v) lies outside the domain or is no number, lowered
// into first; the work of a thread checks its own pairs, so the check costs no pass of its own.
class DomainGuard {
public:
    // first starts at size, one past the last index, which stands for no pair outside. The four
    // bounds are copied once, so testing a pair does not call the probe.
    DomainGuard(const SurfaceProbe& probe, py::ssize_t size)
        : u0(probe.uMin()), u1(probe.uMax()), v0(probe.vMin()), v1(probe.vMax()), first(size),
          size(size) {}

    bool inside(double u, double v) const {
        // Written so that NaN fails too.
        return u >= u0 && u <= u1 && v >= v0 && v <= v1;
    }
    void outside(py::ssize_t k) {
        // Lowers first to k when k is smaller, without a lock. A failed exchange loads the current
        // value into seen and the loop tests again, until k is stored or an index at least as
        // small is there already. If one thread reports 9000 and another 120, in either order, 120
        // stays, so the error names the same pair however the work was split.
        py::ssize_t seen = first.load();
        while (k < seen && !first.compare_exchange_weak(seen, k)) {
        }
    }
    // After the work: refuses the first pair that lay outside.
    void check(const SurfaceProbe& probe, const Params& p) const {
        // Call this after the threads are joined, as first may still fall before that. An empty
        // input passes: size is 0 and first equals it.
        const py::ssize_t k = first.load();
        if (k < size) {
            refuse(probe.outsideDomain(p.u.data()[k], p.v.data()[k]));
        }
    }

private:
    double u0, u1, v0, v1;
    // Atomic because the threads of parallel share one guard.
    std::atomic<py::ssize_t> first;
    py::ssize_t size;
};

py::array_t<double> evaluate(const Surface& s, const py::object& u, const py::object& v) {
    // The usable check comes first, so that the probe is built only on a surface that can be
    // evaluated.
    const SurfaceProbe probe(s.usable());
    const Params p = broadcastParams(u, v);
    DomainGuard guard(probe, p.size);
    py::array_t<double> out = pointArray(withTail(p.shape, 3));
    // The plain pointers are taken while the interpreter is held, because the workers run without
    // it and must not touch the array objects.
    double* o = out.mutable_data();
    const double* us = p.u.data();
    const double* vs = p.v.data();
    // Asked once for the whole call: it decides for all pairs whether the sum can do without the
    // try block.
    const bool plain = probe.plainSums();
    parallel(p.size, [&](py::ssize_t begin, py::ssize_t end) {
        for (py::ssize_t k = begin; k < end; ++k) {
            if (!guard.inside(us[k], vs[k])) {
                guard.outside(k);
                put(o, k, kNanPoint);
            } else if (plain) {
                // The plain sums never throw.
                put(o, k, probe.sumPoint(us[k], vs[k]));
            } else {
                // Here the sum may throw, and an exception must not leave a worker thread. It is
                // caught pair by pair, so this pair stays NaN while its neighbours still get their
                // points.
                Point3 q = kNanPoint;
                try {
                    q = probe.sumPoint(us[k], vs[k]);
                } catch (const std::exception&) {
                }
                put(o, k, q);
            }
        }
    });
    // Throws when some pair lay outside, and the filled array is dropped with it. The NaN rows
    // written for such pairs therefore do not reach the caller, and a NaN that does comes from a
    // pair inside the domain.
    guard.check(probe, p);
    return out;
}

// The geometry at every pair of p, handed to store with its index, in parallel; a pair outside
// the domain gets the geometry of nothing evaluated, and the first one is refused afterwards.
template <class Store> void geometryOver(const SurfaceProbe& probe, const Params& p, Store store) {
    // store is called once for each k, by several threads at a time and without the interpreter,
    // so it may write only to the places that belong to its k and must not use Python objects. It
    // also has to accept a geometry whose flags say that nothing was evaluated.
    DomainGuard guard(probe, p.size);
    const double* us = p.u.data();
    const double* vs = p.v.data();
    parallel(p.size, [&](py::ssize_t begin, py::ssize_t end) {
        for (py::ssize_t k = begin; k < end; ++k) {
            if (guard.inside(us[k], vs[k])) {
                store(k, probe.geometry(us[k], vs[k]));
            } else {
                guard.outside(k);
                store(k, SurfaceGeometry());
            }
        }
    });
    guard.check(probe, p);
}

py::dict derivatives(const Surface& s, const py::object& u, const py::object& v) {
    const char* names[5] = {"Su", "Sv", "Suu", "Suv", "Svv"};
    const SurfaceProbe probe(s.usable());
    const Params shape = broadcastParams(u, v);
    // The arrays own the memory and data keeps a pointer into each, taken now for use without the
    // interpreter. Growing the vector moves only the array handles, not their buffers, so the
    // pointers stay valid.
    std::vector<py::array_t<double>> arrays;
    std::vector<double*> data;
    for (int i = 0; i < 5; ++i) {
        arrays.push_back(pointArray(withTail(shape.shape, 3)));
        data.push_back(arrays.back().mutable_data());
    }
    geometryOver(probe, shape, [&](py::ssize_t k, const SurfaceGeometry& g) {
        // The order must match names above, since the index alone ties each value to its key in
        // the dict.
        const Point3 values[5] = {g.su, g.sv, g.suu, g.suv, g.svv};
        for (int i = 0; i < 5; ++i) {
            put(data[static_cast<std::size_t>(i)], k, g.evaluated ? values[i] : kNanPoint);
        }
    });
    py::dict result;
    for (int i = 0; i < 5; ++i) {
        result[names[i]] = arrays[static_cast<std::size_t>(i)];
    }
    return result;
}

py::array_t<double> normal(const Surface& s, const py::object& u, const py::object& v) {
    const SurfaceProbe probe(s.usable());
    const Params shape = broadcastParams(u, v);
    py::array_t<double> out = pointArray(withTail(shape.shape, 3));
    double* o = out.mutable_data();
    geometryOver(probe, shape, [&](py::ssize_t k, const SurfaceGeometry& g) {
        // This tests hasNormal and not evaluated, the flag that derivatives uses: a point may have
        // its derivatives and still no normal, because the tangents there are parallel or one of
        // them is zero.
        put(o, k, g.hasNormal ? g.normal : kNanPoint);
    });
    return out;
}

py::dict curvature(const Surface& s, const py::object& u, const py::object& v) {
    const SurfaceProbe probe(s.usable());
    const Params shape = broadcastParams(u, v);
    // One number for each pair, written at the flat index k. The two directions below have the
    // extra axis of 3 and go through put.
    py::array_t<double> k1(shape.shape), k2(shape.shape), K(shape.shape), H(shape.shape);
    py::array_t<double> d1 = pointArray(withTail(shape.shape, 3));
    py::array_t<double> d2 = pointArray(withTail(shape.shape, 3));
    double* pk1 = k1.mutable_data();
    double* pk2 = k2.mutable_data();
    double* pK = K.mutable_data();
    double* pH = H.mutable_data();
    double* pd1 = d1.mutable_data();
    double* pd2 = d2.mutable_data();
    geometryOver(probe, shape, [&](py::ssize_t k, const SurfaceGeometry& g) {
        // One flag decides for all six results, so a pair has either the full set or NaN
        // throughout.
        const bool c = g.hasCurvature;
        pk1[k] = c ? g.k1 : kNan;
        pk2[k] = c ? g.k2 : kNan;
        // As velorin-tool eval reports them: +0 turns a -0 into 0.
        pK[k] = c ? g.k1 * g.k2 + 0.0 : kNan;
        // With k1 = -2 and k2 = 0 the product above is -0, and adding 0.0 makes it 0; the mean
        // here is 0.5 * (-2 + 0) = -1.
        pH[k] = c ? 0.5 * (g.k1 + g.k2) + 0.0 : kNan;
        put(pd1, k, c ? g.e1 : kNanPoint);
        put(pd2, k, c ? g.e2 : kNanPoint);
    });
    py::dict result;
    result["k1"] = k1;
    result["k2"] = k2;
    result["K"] = K;
    result["H"] = H;
    result["d1"] = d1;
    result["d2"] = d2;
    return result;
}

py::array_t<double> lattice(const Surface& s, int nu, int nv) {
    const BSplineSurface& surface = s.usable();
    // Two samples are the fewest that can hold both ends of the domain.
    if (nu < 2 || nv < 2) {
        refuse("a lattice needs at least 2 samples each way; got (" + std::to_string(nu) + ", " +
               std::to_string(nv) + ")");
    }
    // The list holds the start and end along U, then the start and end along V.
    const std::vector<double> r = surface.getParamRanges();
    const std::vector<double> us = latticeParams(r[0], r[1], nu);
    const std::vector<double> vs = latticeParams(r[2], r[3], nv);
    py::array_t<double> out(
        {static_cast<py::ssize_t>(nu), static_cast<py::ssize_t>(nv), static_cast<py::ssize_t>(3)});
    double* o = out.mutable_data();
    {
        py::gil_scoped_release release;
        // The samples arrive one j at a time, as the nu values along U for that j. This runs
        // without the interpreter, so the callback writes through the plain pointer taken above.
        sampleLattice(surface, us, vs, [&](int j, const SampleValues* values) {
            for (int i = 0; i < nu; ++i) {
                // The array is indexed [i, j], so one step of i skips a whole run of nv points.
                // With nv = 4 the sample i = 2, j = 1 starts at element (2 * 4 + 1) * 3 = 27.
                // Casting i first keeps the product from being computed in int, which a large
                // lattice could overflow.
                double* at = o + (static_cast<std::size_t>(i) * nv + j) * 3;
                at[0] = values[i].point.x;
                at[1] = values[i].point.y;
                at[2] = values[i].point.z;
            }
        });
    }
    return out;
}

// The OBJ export's mesh, read back from its text so that it is that mesh exactly.
py::tuple mesh(const Surface& s, int nu, int nv) {
    ExportOptions options;
    // The counts are handed on without a check here; what encodeSurface refuses comes back in
    // error and becomes the ValueError below.
    options.cellsU = nu;
    options.cellsV = nv;
    std::string bytes;
    std::string error;
    bool ok = false;
    {
        py::gil_scoped_release release;
        ok = encodeSurface(s.usable(), ExchangeFormat::Obj, options, bytes, error);
    }
    if (!ok) {
        refuse(error);
    }
    std::vector<double> v, n, t;
    std::vector<long long> f;
    // Lines that start with none of the four prefixes below are passed over.
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        const char* c = line.c_str();
        char* end = nullptr;
        // Reads count numbers in a row: strtod skips leading blanks and leaves end just past the
        // number, which is where the next one starts. from is a copy, so the pointer of the caller
        // does not move.
        auto numbers = [&](std::vector<double>& into, int count, const char* from) {
            for (int i = 0; i < count; ++i) {
                into.push_back(std::strtod(from, &end));
                from = end;
            }
        };
        // rfind with position 0 tests only the start of the line. The blank belongs to the prefix
        // and is what keeps "v " apart from "vn " and "vt ".
        if (line.rfind("v ", 0) == 0) {
            numbers(v, 3, c + 2);
        } else if (line.rfind("vn ", 0) == 0) {
            numbers(n, 3, c + 3);
        } else if (line.rfind("vt ", 0) == 0) {
            numbers(t, 2, c + 3);
        } else if (line.rfind("f ", 0) == 0) {
            // "f a/a/a b/b/b c/c/c", 1-based.
            const char* from = c + 2;
            for (int i = 0; i < 3; ++i) {
                // strtoll stops at the first slash, so only the first index of each corner is
                // taken, and 1 is subtracted to count from 0: "f 5/5/5 7/7/7 8/8/8" gives 4, 6 and
                // 7. The search for the next blank then steps over the rest of the corner; after
                // the last one there is none, and the loop ends.
                f.push_back(std::strtoll(from, &end, 10) - 1);
                from = std::strchr(end, ' ');
                if (!from) {
                    break;
                }
            }
        }
    }
    // The vertex count also sizes the normals and the uv pairs. This rests on the export writing
    // one of each per vertex, which is what corners of the form a/a/a, with one index for all
    // three, imply.
    const auto count = static_cast<py::ssize_t>(v.size() / 3);
    auto make = [](const std::vector<double>& data, py::ssize_t rows, py::ssize_t columns) {
        py::array_t<double> a({rows, columns});
        // Copies the whole vector, so its length must be rows times columns.
        std::copy(data.begin(), data.end(), a.mutable_data());
        return a;
    };
    py::array_t<long long> triangles({static_cast<py::ssize_t>(f.size() / 3), py::ssize_t{3}});
    std::copy(f.begin(), f.end(), triangles.mutable_data());
    return py::make_tuple(make(v, count, 3), make(n, count, 3), make(t, count, 2), triangles);
}

// ---- operations ----

template <class Change> Surface changed(const Surface& s, Change change) {
    // The change is made on a private copy: the data is taken out of s, a new surface is built
    // from it, and change edits that one in place. s stays as it was whether the change succeeds,
    // is refused or throws.
    s.usable();
    SurfaceFileData data = s.get().toFileData();
    Surface result(std::move(data));
    // Casting const away is allowed because the object was created non-const by the Surface
    // constructor just above and nobody else holds it yet. After the return it must not be changed
    // any more, since copies of the Surface share it.
    BSplineSurface& target = const_cast<BSplineSurface&>(result.get());
    std::string reason;
    // change returns false to refuse, with the reason for the user left in the string. It may also
    // throw through refuse, and then the copy is dropped on the way out.
    if (!change(target, reason)) {
        refuse(reason);
    }
    return result;
}

void requireIndex(const BSplineSurface& s, int i, int j) {
    // The counts come as points along U, then points along V, so i is held against columns and j
    // against rows. The setters take the two the other way round.
    const auto [columns, rows] = s.getControlPointCounts();
    if (i < 0 || j < 0 || i >= columns || j >= rows) {
        refuse("There is no control point I = " + std::to_string(i) + ", J = " + std::to_string(j) +
               ": the grid has " + std::to_string(columns) + " along U (I) and " +
               std::to_string(rows) + " along V (J).");
    }
}

py::array_t<double> knotArray(const KnotVector& k) {
    py::array_t<double> a(static_cast<py::ssize_t>(k.size()));
    std::copy(k.begin(), k.end(), a.mutable_data());
    return a;
}

// ---- moves ----

// The indices an argument names within count points: an int, a slice, or None for all; an
// index outside the grid is refused naming the argument.
std::pair<int, int> indexRange(const py::object& value, const char* name, int count) {
    // The pair returned holds the first and the last index, both included, so None over 6 points
    // gives {0, 5}.
    if (value.is_none()) {
        return {0, count - 1};
    }
    if (py::isinstance<py::slice>(value)) {
        py::ssize_t start = 0;
        py::ssize_t stop = 0;
        py::ssize_t step = 0;
        py::ssize_t length = 0;
        // compute applies Python's slice rules to count: negative ends count from the back, and
        // ends beyond the grid are cut. Over 6 points slice(1, 4) gives start 1 and length 3, so
        // {1, 3}, and slice(-2, None) gives {4, 5}. When it returns false a Python error is
        // pending, which error_already_set carries on.
        if (!value.cast<py::slice>().compute(count, &start, &stop, &step, &length)) {
            throw py::error_already_set();
        }
        // Another step would leave gaps that a first and a last index cannot express, and an empty
        // slice has no last index.
        if (step != 1 || length < 1) {
            refuse(std::string(name) + " must be a slice of step 1 holding at least one index");
        }
        return {static_cast<int>(start), static_cast<int>(start + length - 1)};
    }
    const long long k = value.cast<long long>();
    // A single index is not wrapped: -1 is refused, though a slice may use negative ends. Reading
    // it as long long keeps a large number from being cut down to int before the test.
    if (k < 0 || k >= count) {
        refuse(std::string(name) + " = " + std::to_string(k) + " lies outside the grid's " +
               std::to_string(count) + " points (0 to " + std::to_string(count - 1) + ")");
    }
    return {static_cast<int>(k), static_cast<int>(k)};
}

PointSelection selectionOf(const BSplineSurface& s, const py::object& i, const py::object& j) {
    const auto [columns, rows] = s.getControlPointCounts();
    const auto [i0, i1] = indexRange(i, "i", columns);
    const auto [j0, j1] = indexRange(j, "j", rows);
    // The selection is a full rectangle, the i range crossed with the j range: two single indices
    // mark one point, and None for both marks the whole grid. PointSelection takes rows before
    // columns, the reverse of the Python order.
    PointSelection selection(rows, columns);
    for (int row = j0; row <= j1; ++row) {
        for (int column = i0; column <= i1; ++column) {
            selection.set(row, column, true);
        }
    }
    return selection;
}

Point3 vectorOf(const py::object& value, const char* name) {
    py::array_t<double> p = realArray(value, name);
    // The shape is settled before the elements are read, so that p.at(2) exists below.
    if (p.ndim() != 1 || p.shape(0) != 3) {
        refuse(std::string(name) + " must hold 3 numbers; got shape " + shapeText(p));
    }
    const Point3 q{p.at(0), p.at(1), p.at(2)};
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
        refuse(std::string(name) + " must hold finite numbers");
    }
    return q;
}

int axisOf(const std::string& text, const char* name) {
    if (text == "x" || text == "y" || text == "z") {
        // The letters are consecutive, so the difference is 0 for x, 1 for y and 2 for z.
        // movePoints and transformSurface both rely on this numbering.
        return text[0] - 'x';
    }
    refuse(std::string(name) + " must be \"x\", \"y\" or \"z\", not \"" + text + "\"");
}

Surface movePoints(const Surface& s, const py::object& i, const py::object& j,
                   const py::object& displacement, const py::object& normal,
                   const py::object& along, double radius, const std::string& shape) {
    // The two answers are equal when both arguments were given or neither was, and either case is
    // refused.
    if (displacement.is_none() == normal.is_none()) {
        refuse("move_points takes a displacement or normal=D, one of them");
    }
    // An axis limits a displacement vector, while normal=D has no vector to limit: the direction
    // comes from the surface at each point.
    if (!normal.is_none() && !along.is_none()) {
        refuse("along goes with a displacement, not with normal");
    }
    Falloff falloff;
    if (!(std::isfinite(radius) && radius >= 0.0)) {
        refuse("falloff must be a finite number of at least 0");
    }
    falloff.radius = radius;
    if (const std::optional<FalloffShape> named = falloffShapeNamed(shape)) {
        falloff.shape = *named;
    } else {
        refuse("shape must be \"smooth\", \"linear\" or \"constant\", not \"" + shape + "\"");
    }
    return changed(s, [&](BSplineSurface& t, std::string& reason) {
        // The selection is built from the copy's own grid counts, so indices are checked inside
        // the change. A refusal here throws out through changed, and the copy goes with it.
        const PointSelection selection = selectionOf(t, i, j);
        if (!normal.is_none()) {
            const double amount = normal.cast<double>();
            if (!std::isfinite(amount)) {
                refuse("normal must be a finite number");
            }
            // The last argument tells PointMove which kind of move follows: true here, before
            // moveAlongNormals, and false further down, before moveBy.
            const PointMove move(t, selection, falloff, true);
            return move.moveAlongNormals(t, amount, reason);
        }
        // Without along the constraint is ViewPlane. With it the axis number is added to AxisX, so
        // "z" gives AxisX + 2; the three axis values of MoveConstraint must therefore stand next
        // to each other in the order x, y, z.
        MoveConstraint constraint = MoveConstraint::ViewPlane;
        if (!along.is_none()) {
            constraint = static_cast<MoveConstraint>(static_cast<int>(MoveConstraint::AxisX) +
                                                     axisOf(along.cast<std::string>(), "along"));
        }
        const PointMove move(t, selection, falloff, false);
        // The displacement is read and limited before the move is made: with along="y", (1, 2, 3)
        // moves the points by (0, 2, 0).
        return move.moveBy(
            t, constrainDisplacement(vectorOf(displacement, "displacement"), constraint), reason);
    });
}

Surface transformSurface(const Surface& s, const py::object& move, const py::object& scale,
                         const py::object& rotate, const py::object& i, const py::object& j) {
    // Each is_none adds 0 or 1, so exactly two of the three must be None. With only scale given
    // the sum is 1 + 0 + 1 = 2; with nothing given it is 3, and with two given it is 1.
    if (move.is_none() + scale.is_none() + rotate.is_none() != 2) {
        refuse("transform takes one of move=(dx, dy, dz), scale=(sx, sy, sz) and "
               "rotate=(axis, degrees)");
    }
    PointTransform t;
    if (!move.is_none()) {
        t.kind = PointTransform::Kind::Move;
        t.vector = vectorOf(move, "move");
    } else if (!scale.is_none()) {
        t.kind = PointTransform::Kind::Scale;
        t.vector = vectorOf(scale, "scale");
    } else {
        t.kind = PointTransform::Kind::Rotate;
        // An axis letter and an angle in degrees, such as ("z", 90). The angle is passed on
        // without a check at this point.
        const auto r = rotate.cast<std::pair<std::string, double>>();
        t.axis = axisOf(r.first, "rotate's axis");
        t.degrees = r.second;
    }
    return changed(s, [&](BSplineSurface& target, std::string& reason) {
        const PointSelection selection = selectionOf(target, i, j);
        // transformPoints asks for a list of changes as well; the result here is the new surface,
        // so the list is not used further.
        std::vector<PointChange> changes;
        return transformPoints(target, selection.indices(), t, changes, reason);
    });
}

// ---- fitting ----

FitParameterization parameterization(const std::string& text) {
    if (const std::optional<FitParameterization> named = fitParameterizationNamed(text)) {
        return *named;
    }
    refuse("param must be \"chord\", \"centripetal\" or \"uniform\", not \"" + text + "\"");
}

void fitShape(FitOptions& options, const py::object& orders, const py::object& points) {
    // Shared by fit and rebuild. What is None keeps the value already in options; whether
    // control_points may be missing is for each caller to decide.
    if (!orders.is_none()) {
        const auto o = orders.cast<std::pair<int, int>>();
        // Only the fixed limits are tested. Whether the orders suit the number of points depends
        // on the data, which this function does not see.
        if (o.first < 1 || o.second < 1 || o.first > kMaxOrder || o.second > kMaxOrder) {
            refuse("orders must lie between 1 and " + std::to_string(kMaxOrder));
        }
        options.orderU = o.first;
        options.orderV = o.second;
    }
    if (!points.is_none()) {
        const auto c = points.cast<std::pair<int, int>>();
        if (c.first < 1 || c.second < 1) {
            refuse("control_points must be at least 1 each way");
        }
        options.countU = c.first;
        options.countV = c.second;
    }
}

double smoothing(double smooth) {
    // Infinity would satisfy smooth >= 0, so it takes isfinite to refuse it.
    if (!(std::isfinite(smooth) && smooth >= 0.0)) {
        refuse("smooth must be a finite number of at least 0");
    }
    return smooth;
}

// The surface a fit made and its summary, as velorin-tool fit and rebuild print it.
py::tuple fitOutcome(FitResult&& result, const char* method) {
    // The summary is filled before the surface is moved into fromData, because the orders and
    // counts are read from that same data.
    py::dict summary;
    summary["method"] = method;
    summary["orderU"] = result.surface.orderU;
    summary["orderV"] = result.surface.orderV;
    // The first row gives the count along U, and an empty grid has no first row, hence the test.
    summary["pointsU"] = result.surface.grid.empty() ? 0 : result.surface.grid[0].size();
    summary["pointsV"] = result.surface.grid.size();
    summary["maxDeviation"] = result.maxDeviation;
    summary["rmsDeviation"] = result.rmsDeviation;
    summary["rounds"] = result.rounds;
    // A fit that ended in a surface that cannot be drawn is refused here with a ValueError instead
    // of being returned.
    return py::make_tuple(fromData(std::move(result.surface)), summary);
}

py::tuple fit(const py::handle& points, const py::object& orders, const py::object& controlPoints,
              const std::string& param, double smooth, bool scattered, const py::object& base) {
    FitOptions options;
    // The options are checked before the points are converted, so a wrong order or name is
    // reported ahead of any fault in the data.
    fitShape(options, orders, controlPoints);
    options.parameterization = parameterization(param);
    options.smoothing = smoothing(smooth);
    py::array_t<double> a = realArray(points, "points");
    FitResult result;
    std::string reason;
    bool ok = false;
    if (scattered) {
        if (a.ndim() != 2 || a.shape(1) != 3) {
            refuse("scattered points must have the shape (N, 3); got " + shapeText(a));
        }
        if (controlPoints.is_none()) {
            refuse("a scattered fit needs control_points=(NU, NV)");
        }
        const auto p = a.unchecked<2>();
        // The points are copied into plain memory because the fit runs without the interpreter.
        // Other Python threads may write to the array meanwhile, and the copy keeps that out of
        // the fit.
        std::vector<Point3> cloud(static_cast<std::size_t>(p.shape(0)));
        for (py::ssize_t k = 0; k < p.shape(0); ++k) {
            cloud[static_cast<std::size_t>(k)] = {p(k, 0), p(k, 1), p(k, 2)};
        }
        // Declared outside the if so that it lives as long as the fit, which gets only its
        // address, or null when no base was given. An undrawable base is refused when it is read.
        SurfaceFileData baseData;
        if (!base.is_none()) {
            baseData = base.cast<const Surface&>().usable().toFileData();
        }
        // Lasts to the end of this branch, so the interpreter is held again when a failure is
        // reported after the if.
        py::gil_scoped_release release;
        ok = fitScattered(cloud, options, base.is_none() ? nullptr : &baseData, result, reason);
    } else {
        // A base serves only to find parameters for scattered points, so with a grid it is refused
        // and not silently dropped.
        if (!base.is_none()) {
            refuse("base goes with scattered=True");
        }
        if (a.ndim() != 3 || a.shape(2) != 3) {
            refuse("a grid of points must have the shape (NU, NV, 3); got " + shapeText(a));
        }
        // [i, j] with i along U: the grid's row j holds the points i.
        const auto p = a.unchecked<3>();
        FitGrid grid;
        grid.columns = static_cast<int>(p.shape(0));
        grid.rows = static_cast<int>(p.shape(1));
        grid.points.resize(static_cast<std::size_t>(grid.columns) * grid.rows);
        for (py::ssize_t i = 0; i < p.shape(0); ++i) {
            for (py::ssize_t j = 0; j < p.shape(1); ++j) {
                // With 5 points along U, p(2, 1) goes to element 1 * 5 + 2 = 7.
                grid.points[static_cast<std::size_t>(j) * grid.columns + i] = {
                    p(i, j, 0), p(i, j, 1), p(i, j, 2)};
            }
        }
        py::gil_scoped_release release;
        // The presence of control_points alone picks the method: a surface through the points
        // without it, a least-squares surface of that size with it. The same tests choose the
        // method name for the summary below, so the two places must stay in step.
        ok = controlPoints.is_none() ? interpolateGrid(grid, options, result, reason)
                                     : approximateGrid(grid, options, result, reason);
    }
    if (!ok) {
        refuse(reason);
    }
    return fitOutcome(std::move(result), scattered                 ? "scattered"
                                         : controlPoints.is_none() ? "interpolation"
                                                                   : "least squares");
}

py::array_t<double> readPoints(const std::string& path) {
    // Works as in Surface.read: a missing file or a folder is an OSError, and what the reader then
    // refuses is a FileFormatError.
    requireRegularFile(path);
    PointFileReader reader;
    bool ok = false;
    {
        py::gil_scoped_release release;
        ok = reader.read(path);
    }
    if (!ok) {
        std::string reason = reader.error();
        const int line = reader.errorLine();
        const std::string prefix = "line " + std::to_string(line) + ": ";
        // Cuts the number the reader may have put in front, so it does not appear twice. Without a
        // line there is nothing to cut.
        if (line > 0 && reason.compare(0, prefix.size(), prefix) == 0) {
            reason.erase(0, prefix.size());
        }
        // With a line the message reads "a.xyz:7: reason", without one "a.xyz: reason".
        raiseFileFormat(path + ":" + (line > 0 ? std::to_string(line) + ": " : std::string(" ")) +
                            reason,
                        line);
    }
    const PointCloud& c = reader.cloud;
    // The cloud is stored row after row, while the array puts the place within a row first. Two
    // rows of 5 points give the shape (5, 2, 3), and the stored point 1 * 5 + 2 = 7 becomes out[2,
    // 1].
    py::array_t<double> out(
        {static_cast<py::ssize_t>(c.columns), static_cast<py::ssize_t>(c.rows), py::ssize_t{3}});
    auto w = out.mutable_unchecked<3>();
    for (int j = 0; j < c.rows; ++j) {
        for (int i = 0; i < c.columns; ++i) {
            const Point3& p = c.points[static_cast<std::size_t>(j) * c.columns + i];
            w(i, j, 0) = p.x;
            w(i, j, 1) = p.y;
            w(i, j, 2) = p.z;
        }
    }
    return out;
}

} // namespace

// Python runs this body when the module is imported. It sets the exception class and the
// translator before any bound function can be called, so readSurface and readPoints may rely on
// both.
PYBIND11_MODULE(velorin, m) {
    m.doc() = R"(Exact B-spline surfaces on numpy arrays, with the evaluation, operations and
file exchange of the Velorin editor.

Control points are indexed [i, j]: i along U (the position in a row of a .dat file), j along
V (the row). Every refusal is a ValueError with the message velorin-tool prints; file errors are
OSError, and a .dat file that does not read raises velorin.FileFormatError (a ValueError) with
its 1-based line (0 when the fault is not about one line).)";

    // The new reference stays in the global, so raiseFileFormat can use the class at any later
    // time. Since it derives from ValueError, one except clause catches it together with the other
    // refusals.
    fileFormatError = PyErr_NewExceptionWithDoc(
        "velorin.FileFormatError",
        "A surface file that does not read: the message names the file and line, and the "
        "attribute line holds the 1-based line (0 when the fault is not about one line).",
        PyExc_ValueError, nullptr);
    // The handle only lends the reference; the module attribute takes one of its own, and the
    // global keeps the first.
    m.attr("FileFormatError") = py::handle(fileFormatError);
    m.attr("MAX_ORDER") = kMaxOrder;
    findInstalledTranslator();

    // The defaults stand twice, in the py::arg values and in the signature of the docstring, and
    // must be changed together. Arguments that default to None are passed as objects, so that fit
    // can tell a missing one from a given one.
    m.def(
        "fit", &fit, py::arg("points"), py::arg("orders") = py::none(),
        py::arg("control_points") = py::none(), py::arg("param") = "chord", py::arg("smooth") = 0.0,
        py::arg("scattered") = false, py::arg("base") = py::none(),
        R"(fit(points, orders=None, control_points=None, param="chord", smooth=0.0, scattered=False, base=None) -> (Surface, dict)

A surface from measured points, as velorin-tool fit makes it.
- A grid, points of shape (NU, NV, 3) indexed [i along U, j along V]: without control_points
  the interpolating surface through every point (orders default (4, 4), lowered to the counts;
  param "chord", "centripetal" or "uniform"); with control_points=(NU, NV) the least-squares
  surface of that many control points, its parameters corrected by closest point.
- scattered=True, points of shape (N, 3) in any order, control_points required: parameters from
  the points' best-fit plane, or from their closest points on the Surface base.
smooth (>= 0) weighs a fairing term of the control net's second differences. The summary dict
gives method, orderU, orderV, pointsU, pointsV, maxDeviation and rmsDeviation (the data's
distance to the surface) and rounds. Raises ValueError with the reason for data it refuses.)");
    m.def("read_points", &readPoints, py::arg("path"),
          R"(read_points(path) -> array (NU, NV, 3)

A point file (.xyz, .csv, .txt, .pts): one point a line, blank lines ending the rows of a grid.
Indexed [i along a row, j the row]; a file of one row gives shape (N, 1, 3), which
reshape(-1, 3) turns into scattered points. Raises OSError, or velorin.FileFormatError with the
line of a refused line.)");

    // The properties read through get() and so also answer for an undrawable surface. Evaluation
    // and the operations go through usable() and refuse it with the reason.
    py::class_<Surface>(m, "Surface",
                        R"(A tensor-product B-spline surface, rational where some weight is not 1.

A Surface never changes: every operation returns a new one. Arrays it returns are copies that
the caller owns.)")
        .def(py::init(&construct), py::arg("points"), py::arg("orders") = std::pair{4, 4},
             py::arg("knots_u") = py::none(), py::arg("knots_v") = py::none(),
             py::arg("weights") = py::none(),
             R"(Surface(points, orders=(4, 4), knots_u=None, knots_v=None, weights=None)

points: array of shape (NU, NV, 3), [i, j] the control point i along U, j along V; any real
dtype and any strides (one copy is made). orders: (order in U, order in V), each 1 to 26 and
at most the control points in its direction. knots_u, knots_v: 1-D arrays of NU + order
(NV + order) non-decreasing knots; None gives the editor's default clamped uniform knots.
weights: array (NU, NV) of finite weights above 0; None for a polynomial surface.

Raises ValueError for a shape, dtype, number or combination that gives no drawable surface,
naming the argument or the reason.)")
        .def_static("read", &readSurface, py::arg("path"), py::arg("face") = py::none(),
                    R"(Surface.read(path, face=None) -> Surface

Reads a .dat, STEP (.step, .stp) or IGES (.igs, .iges) file, the format by the extension. A
STEP or IGES file is translated in a separate process (velorin-translator), so a hostile
file cannot harm the interpreter; face (from 1) picks its face, by default the first B-spline
one. A .dat file that reads but cannot be drawn is returned (is_usable False, reason says why).

Raises OSError for a file that cannot be opened, velorin.FileFormatError for a .dat file that
does not read, ValueError for a CAD file the translator refuses.)")
        .def("write", &writeSurface, py::arg("path"), py::arg("grid") = py::none(),
             R"(write(path, grid=None)

Writes the surface as .dat, STEP, IGES, OBJ or binary STL, the format by the extension; an
existing file is replaced whole or left as it was. grid=(cells in U, cells in V) sizes an OBJ
or STL mesh (default: the display sampling). Raises ValueError for a refused export, OSError
for a folder that cannot be written.)")
        .def_property_readonly(
            "orders", [](const Surface& s) { return s.get().getOrders(); },
            "(order in U, order in V).")
        .def_property_readonly(
            "knots_u", [](const Surface& s) { return knotArray(s.get().getKnotsU()); },
            "The knots in U, a new 1-D array (a copy).")
        .def_property_readonly(
            "knots_v", [](const Surface& s) { return knotArray(s.get().getKnotsV()); },
            "The knots in V, a new 1-D array (a copy).")
        .def_property_readonly(
            "points",
            [](const Surface& s) {
                // The reverse of gridOf: place i of the grid's row j becomes element [i, j], so
                // the array can be passed back to the constructor as it is.
                const ControlGrid& g = s.get().controlGrid();
                const auto [nu, nv] = s.get().getControlPointCounts();
                py::array_t<double> a(
                    {static_cast<py::ssize_t>(nu), static_cast<py::ssize_t>(nv), py::ssize_t{3}});
                auto w = a.mutable_unchecked<3>();
                for (int j = 0; j < nv; ++j) {
                    for (int i = 0; i < nu; ++i) {
                        const Point3& p =
                            g[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
                        w(i, j, 0) = p.x;
                        w(i, j, 1) = p.y;
                        w(i, j, 2) = p.z;
                    }
                }
                return a;
            },
            "The control points, a new array (NU, NV, 3) indexed [i along U, j along V]; "
            "unweighted (the weights are apart).")
        .def_property_readonly(
            "weights",
            [](const Surface& s) {
                const auto [nu, nv] = s.get().getControlPointCounts();
                py::array_t<double> a({static_cast<py::ssize_t>(nu), static_cast<py::ssize_t>(nv)});
                auto w = a.mutable_unchecked<2>();
                for (int j = 0; j < nv; ++j) {
                    for (int i = 0; i < nu; ++i) {
                        // getWeight takes the row before the column, hence (j, i).
                        w(i, j) = s.get().getWeight(j, i);
                    }
                }
                return a;
            },
            "The weights, a new array (NU, NV); all 1 for a polynomial surface.")
        .def_property_readonly(
            "domain",
            [](const Surface& s) {
                const std::vector<double> r = s.get().getParamRanges();
                // The four bounds come in one list, U before V, and are regrouped into one pair
                // for each direction.
                return py::make_tuple(py::make_tuple(r[0], r[1]), py::make_tuple(r[2], r[3]));
            },
            "((u0, u1), (v0, v1)): the parameter domain.")
        .def_property_readonly(
            "is_rational", [](const Surface& s) { return s.get().isRational(); },
            "Some weight is not 1.")
        .def_property_readonly(
            "is_usable", [](const Surface& s) { return s.get().isUsable(); },
            "The surface can be drawn and evaluated (see reason).")
        .def_property_readonly(
            "reason", [](const Surface& s) { return s.get().unusableReason(); },
            "Why the surface cannot be drawn; empty when it can.")
        .def("evaluate", &evaluate, py::arg("u"), py::arg("v"),
             R"(evaluate(u, v) -> array (..., 3)

S(u, v) for u and v of any shapes that broadcast together (scalars included), in parallel on
the machine's cores; a polynomial surface by the plain sums of its basis values, within a few
units of rounding of velorin-tool eval's point. Raises ValueError for a parameter outside the domain or that is no
number, and for shapes that do not broadcast.)")
        .def("derivatives", &derivatives, py::arg("u"), py::arg("v"),
             R"(derivatives(u, v) -> dict

{"Su", "Sv", "Suu", "Suv", "Svv"}: each an array (..., 3) of that partial derivative, as
evaluate broadcasts; NaN where the surface cannot be evaluated.)")
        .def("normal", &normal, py::arg("u"), py::arg("v"),
             R"(normal(u, v) -> array (..., 3)

The unit normal Su x Sv / |Su x Sv|; NaN where the tangents span no plane (a pole, a crease).)")
        .def("curvature", &curvature, py::arg("u"), py::arg("v"),
             R"(curvature(u, v) -> dict

{"k1", "k2", "K", "H"}: arrays of the broadcast shape, the principal curvatures k1 <= k2
(signed against the normal), Gaussian K = k1 k2 and mean H = (k1 + k2) / 2 (in 1/length);
{"d1", "d2"}: arrays (..., 3) of the unit principal directions. NaN where there is no normal:
a singular point never raises.)")
        .def("grid", &lattice, py::arg("nu"), py::arg("nv"),
             R"(grid(nu, nv) -> array (nu, nv, 3)

The surface on an nu x nv lattice of equally spaced parameters over the whole domain, both
ends included: [i, j] is S(u_i, v_j).)")
        .def("mesh", &mesh, py::arg("nu"), py::arg("nv"),
             R"(mesh(nu, nv) -> (vertices, normals, uv, triangles)

The triangle mesh the OBJ export writes for nu x nv cells: vertices (N, 3), unit normals (N, 3),
uv (N, 2) the parameters normalised to [0, 1], triangles (T, 3) of 0-based vertex indices wound
counter-clockwise about the normal.)")
        .def(
            "insert_knot",
            [](const Surface& s, const std::string& d, double value) {
                // changed supplies the copy t, and the text is turned into a direction only inside
                // the change. A wrong one throws from there, and the copy is dropped with it.
                return changed(s, [&](BSplineSurface& t, std::string& reason) {
                    return t.insertSurfaceKnot(direction(d), value, reason);
                });
            },
            py::arg("direction"), py::arg("value"),
            "insert_knot(direction, value) -> Surface: one knot in \"u\" or \"v\", the same "
            "surface.")
        .def(
            "elevate",
            [](const Surface& s, const std::string& d, int by) {
                return changed(s, [&](BSplineSurface& t, std::string& reason) {
                    return t.elevateDegree(direction(d), by, reason);
                });
            },
            py::arg("direction"), py::arg("by") = 1,
            "elevate(direction, by=1) -> Surface: the order in \"u\" or \"v\" raised by `by`, "
            "the same surface.")
        .def(
            "remove_knot",
            [](const Surface& s, const std::string& d, double value, int times,
               const py::object& tolerance) {
                return changed(s, [&](BSplineSurface& t, std::string& reason) {
                    // The default depends on the surface, so it is asked of the copy before the
                    // removal. A given tolerance is passed on without a check at this point.
                    const double tol = tolerance.is_none() ? t.defaultRemovalTolerance()
                                                           : tolerance.cast<double>();
                    return t.removeKnot(direction(d), value, times, tol, reason);
                });
            },
            py::arg("direction"), py::arg("value"), py::arg("times") = 1,
            py::arg("tolerance") = py::none(),
            "remove_knot(direction, value, times=1, tolerance=None) -> Surface: the interior "
            "knot removed `times` times, refused (ValueError) if the surface would move by "
            "more than tolerance (default 1e-9 of the control points' box diagonal).")
        .def(
            "refine",
            [](const Surface& s, const std::string& d, int parts) {
                return changed(s, [&](BSplineSurface& t, std::string& reason) {
                    return t.refine(direction(d), parts, reason);
                });
            },
            py::arg("direction"), py::arg("parts"),
            "refine(direction, parts) -> Surface: every span split into `parts` equal parts.")
        .def(
            "reverse",
            [](const Surface& s, const std::string& d) {
                return changed(s, [&](BSplineSurface& t, std::string& reason) {
                    return t.reverse(direction(d), reason);
                });
            },
            py::arg("direction"),
            "reverse(direction) -> Surface: u becomes u0 + u1 - u (or v alike).")
        .def(
            "swap",
            [](const Surface& s) {
                return changed(s, [&](BSplineSurface& t, std::string& reason) {
                    return t.swapDirections(reason);
                });
            },
            "swap() -> Surface: U and V exchanged.")
        .def(
            "with_point",
            [](const Surface& s, int i, int j, const py::object& xyz) {
                py::array_t<double> p = realArray(xyz, "xyz");
                // The point is checked before changed is called, so a wrong xyz is refused without
                // copying the surface.
                if (p.ndim() != 1 || p.shape(0) != 3) {
                    refuse("xyz must hold 3 numbers; got shape " + shapeText(p));
                }
                const Point3 q{p.at(0), p.at(1), p.at(2)};
                if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
                    refuse("xyz is not a finite point");
                }
                return changed(s, [&](BSplineSurface& t, std::string&) {
                    // A bad index is refused here with a message of its own, which is why the
                    // reason parameter is left unnamed. The setter takes the row first, so i and j
                    // swap.
                    requireIndex(t, i, j);
                    return t.setControlPoint(j, i, q);
                });
            },
            py::arg("i"), py::arg("j"), py::arg("xyz"),
            "with_point(i, j, xyz) -> Surface: control point i along U, j along V moved to xyz.")
        .def(
            "with_weight",
            [](const Surface& s, int i, int j, double w) {
                // The same rule as weightsOf applies to a whole array: finite and above 0.
                if (!(std::isfinite(w) && w > 0.0)) {
                    refuse("w must be a finite number above 0, not " + shortestText(w));
                }
                return changed(s, [&](BSplineSurface& t, std::string&) {
                    requireIndex(t, i, j);
                    return t.setWeight(j, i, w);
                });
            },
            py::arg("i"), py::arg("j"), py::arg("w"),
            "with_weight(i, j, w) -> Surface: control point i, j given the weight w (above 0).")
        .def(
            "move_points", &movePoints, py::arg("i") = py::none(), py::arg("j") = py::none(),
            py::arg("displacement") = py::none(), py::kw_only(), py::arg("normal") = py::none(),
            py::arg("along") = py::none(), py::arg("falloff") = 0.0, py::arg("shape") = "smooth",
            R"(move_points(i=None, j=None, displacement=None, *, normal=None, along=None, falloff=0.0, shape="smooth") -> Surface

The control points i (along U) and j (along V) moved as a drag in the editor moves them, as
velorin-tool move-points does. i and j are each an index, a slice of step 1 (Python's: the stop
is not included) or None for all. displacement=(dx, dy, dz), with along="x", "y" or "z" keeping
only that component; or normal=D: each point by D along the unit normal at its Greville
parameters. falloff=R takes the points within R grid steps along, by 1 - d/R ("linear"),
(1 - (d/R)^2)^2 ("smooth") or fully ("constant").)")
        .def("transform", &transformSurface, py::kw_only(), py::arg("move") = py::none(),
             py::arg("scale") = py::none(), py::arg("rotate") = py::none(),
             py::arg("i") = py::none(), py::arg("j") = py::none(),
             R"(transform(*, move=None, scale=None, rotate=None, i=None, j=None) -> Surface

The control points i, j (as in move_points; default all) moved by move=(dx, dy, dz), scaled by
scale=(sx, sy, sz) about their centroid, or rotated by rotate=("x"|"y"|"z", degrees) about the
axis through their centroid, as velorin-tool transform does. A scale of 0 and results that are
not finite are refused (ValueError).)")
        .def(
            "deviation",
            [](const Surface& s, const Surface& reference, int grid) {
                // Both surfaces are checked and both references taken while the interpreter is
                // held. The lattice is laid on this surface and the distances are measured to the
                // other, so exchanging the two can change the result.
                const BSplineSurface& surface = s.usable();
                const BSplineSurface& other = reference.usable();
                // grid counts the samples in one direction, so the work grows with its square: 101
                // gives 10201 samples, and 10000 gives a hundred million.
                if (grid < 2 || grid > 10000) {
                    refuse("grid must lie between 2 and 10000, not " + std::to_string(grid));
                }
                DeviationSummary d;
                {
                    py::gil_scoped_release release;
                    d = surfaceDeviation(surface, other, grid);
                }
                py::dict out;
                out["grid"] = grid;
                out["samples"] = d.samples;
                out["unmatched"] = d.unmatched;
                out["max"] = d.max;
                out["rms"] = d.rms;
                out["mean"] = d.mean;
                out["at"] = py::make_tuple(d.at.u, d.at.v);
                return out;
            },
            py::arg("other"), py::arg("grid") = 101,
            R"(deviation(other, grid=101) -> dict

How far this surface lies from `other` over its grid x grid lattice (both ends included): each
sample's signed distance to its closest point on `other` (signed by other's normal). The dict
holds max (the largest |d|), rms, mean, at ((u, v) of the largest), samples and unmatched (the
samples without a closest point). The surfaces need not share orders or knots.)")
        .def(
            "rebuild",
            [](const Surface& s, const py::object& orders, const py::object& controlPoints,
               const py::object& tolerance, double smooth) {
                FitOptions options;
                fitShape(options, orders, controlPoints);
                options.smoothing = smoothing(smooth);
                // The answers are equal when both were given or neither was. One of them is needed
                // to settle the size of the new net: control_points fixes it, tolerance lets it be
                // searched for.
                if (controlPoints.is_none() == tolerance.is_none()) {
                    refuse("rebuild takes control_points=(NU, NV) or tolerance=T, one of them");
                }
                // The fit reads this copy of the data, which is plain memory and can be used while
                // the interpreter is free.
                const SurfaceFileData original = s.usable().toFileData();
                FitResult result;
                std::string reason;
                bool ok = false;
                if (tolerance.is_none()) {
                    py::gil_scoped_release release;
                    ok = rebuildSurface(original, options, result, reason);
                } else {
                    // Converting a Python object needs the interpreter, so the tolerance is read
                    // and tested before the release below.
                    const double t = tolerance.cast<double>();
                    if (!(std::isfinite(t) && t > 0.0)) {
                        refuse("tolerance must be a finite number above 0");
                    }
                    py::gil_scoped_release release;
                    ok = rebuildWithinTolerance(original, options, t, result, reason);
                }
                if (!ok) {
                    refuse(reason);
                }
                return fitOutcome(std::move(result), "rebuild");
            },
            py::arg("orders") = py::none(), py::arg("control_points") = py::none(),
            py::arg("tolerance") = py::none(), py::arg("smooth") = 0.0,
            R"(rebuild(orders=None, control_points=None, tolerance=None, smooth=0.0) -> (Surface, dict)

The surface sampled densely and fitted again with orders (default (4, 4)) and control_points
(NU, NV), or with the fewest control points whose deviation stays within tolerance; the
summary dict (as velorin-tool rebuild prints it) gives orderU, orderV, pointsU, pointsV,
maxDeviation and rmsDeviation from the original (closest point) and rounds.)")
        .def("__repr__", [](const Surface& s) {
            // Reads through get(), so an undrawable surface can be printed too. A rational net of
            // 7 by 5 points with orders 4 and 4 prints as velorin.Surface orders (4, 4), 7 x 5
            // points, rational, set in angle brackets.
            const auto [nu, nv] = s.get().getControlPointCounts();
            const auto [ou, ov] = s.get().getOrders();
            return "<velorin.Surface orders (" + std::to_string(ou) + ", " + std::to_string(ov) +
                   "), " + std::to_string(nu) + " x " + std::to_string(nv) + " points" +
                   (s.get().isRational() ? ", rational" : "") + ">";
        });
}
