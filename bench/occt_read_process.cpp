// Open CASCADE's own read and transfer of a STEP file as a one-off program of its own: what a
// command-line tool built on it pays, the loading of its libraries included. The faces listing
// through a new translator is measured against it.
#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    STEPControl_Reader reader;
    if (reader.ReadFile(argv[1]) != IFSelect_RetDone) {
        return 1;
    }
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    // Ended at once, as the translator ends once it has replied: the model's teardown is not
    // part of the read.
    std::_Exit(shape.IsNull() ? 1 : 0);
}
