// The paint pass kept between frames: what the table shows, recorded as runs of vertices in one
// vertex buffer, drawn again while the table is unchanged (a turn, a zoom, an overlay redraw).
#pragma once

#include "render/display_table.h"
#include "render/point_thinning.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Holds OpenGL buffer names of the context current at its first draw: use one per context, and
// call releaseBuffers while that context is current before it goes (a context that goes first
// takes the buffers with it).
class DisplayDrawCache {
public:
    DisplayDrawCache() = default;
    DisplayDrawCache(const DisplayDrawCache&) = delete;
    DisplayDrawCache& operator=(const DisplayDrawCache&) = delete;

    // Draws table as drawDisplayObjects(table, GL_RENDER) does, with the same pixels: points in
    // a row as one draw call (with a colour per vertex where their colours differ), each
    // polyline as one; the vertices come from a
    // vertex buffer recorded when the table last changed (or from memory where the driver has
    // no vertex buffers). A call of kThinnedPointsFrom points of one colour or more is kept in
    // memory and sends, each frame, only the points that can win a pixel (PointThinning),
    // where the state of the draw allows it.
    void draw(const DisplayObjectTable& table);
    // Deletes the buffer; the next draw records anew.
    void releaseBuffers();
    // Draws from memory even where vertex buffers exist (the fallback), for tests.
    void setUseVertexBuffers(bool use) {
        m_allowBuffers = use;
        m_table = nullptr;
    }
    // True when the last draw came from a vertex buffer.
    bool drewFromBuffer() const { return m_buffer != 0; }
    // The points the last draw sent to the driver, thinned or not.
    std::size_t pointsSent() const { return m_pointsSent; }

private:
    // ColourOnly: an object of no kind the pass draws, which still sets the colour.
    enum class Kind : std::uint8_t { Points, LineStrip, MarkedPolyline, Label, ColourOnly };
    struct Command {
        Kind kind = Kind::Points;
        std::uint8_t color[3] = {0, 0, 0};
        // Points set the point size first, as the pass does for its first batch.
        bool setsPointSize = false;
        // Points of several colours: theirs start at byte colourFirst of the colours, and
        // color is the last one's.
        bool coloured = false;
        std::uint32_t colourFirst = 0;
        // Points of one colour drawn through PointThinning, their vertices in m_pointVertices.
        bool thinned = false;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        // Where a label's raster position goes.
        Point3 at;
    };
    void record(const DisplayObjectTable& table);
    // Turns consecutive point commands (pieces of one colour each) into the draw calls of
    // forEachPointRun, those of several pieces with their colours per vertex.
    void joinPointPieces();
    // Gives the points' vertices that are not thinned their place among the others.
    void placePointVertices();
    // From a buffer of this frame's where buffered, else from memory; the points sent.
    std::size_t drawThinned(const Command& command, bool buffered);

    const DisplayObjectTable* m_table = nullptr;
    std::uint64_t m_revision = 0;
    std::vector<Command> m_commands;
    // xyz of every vertex, in the commands' order; emptied once it is in the buffer.
    std::vector<float> m_vertices;
    std::size_t m_recordedFloats = 0;
    // xyz of the points as recorded; kept only while a command is thinned.
    std::vector<float> m_pointVertices;
    std::size_t m_recordedPointFloats = 0;
    PointThinning m_thinning;
    // What a thinned command sent last, where it went through memory.
    std::vector<float> m_sent;
    unsigned m_streamBuffer = 0;
    std::size_t m_pointsSent = 0;
    // rgb of the vertices of the coloured point commands only, in their order.
    std::vector<std::uint8_t> m_colours;
    unsigned m_buffer = 0;
    unsigned m_colourBuffer = 0;
    bool m_allowBuffers = true;
};
