// The recorded paint pass: the commands the batched pass would send, and their replay.
#include "render/draw_cache.h"

#include "render/draw.h"
#include "render/point_runs.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Vertex buffers are OpenGL 1.5 (or the ARB extension before it).
bool vertexBuffersAvailable() {
    // The version string starts with "major.minor", and glGetString gives null when there is no
    // usable context, which counts as no buffers.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        return false;
    }
    const int major = std::atoi(version);
    const char* dot = std::strchr(version, '.');
    // atoi stops at the first character that is not a digit, so "1.5.0 ..." reads as 1 and 5 and
    // passes, while "1.4" does not. A string without a dot gets minor 0.
    const int minor = dot ? std::atoi(dot + 1) : 0;
    return major > 1 || (major == 1 && minor >= 5);
}

// The state of the points' draw in raster; false where a point the thinning leaves out could
// still change a pixel: blended, smoothed, multisampled, stencilled or clipped by a plane of
// the user's, sized by distance or a program, or under a depth test that does not keep the
// nearest fragment.
bool readPointRaster(PointRaster& raster) {
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // Selection and feedback make no pixels to reason about. Without depth writes the last point
    // drawn would win a pixel and not the nearest one, so a hidden point could still show.
    if (mode != GL_RENDER || !glIsEnabled(GL_DEPTH_TEST) || !depthWrites ||
        (depthFunction != GL_LESS && depthFunction != GL_LEQUAL)) {
        return false;
    }
    for (const GLenum capability :
         {GLenum(GL_BLEND), GLenum(GL_COLOR_LOGIC_OP), GLenum(GL_STENCIL_TEST),
          GLenum(GL_ALPHA_TEST), GLenum(GL_POINT_SMOOTH), GLenum(GL_POINT_SPRITE),
          GLenum(GL_VERTEX_PROGRAM_POINT_SIZE), GLenum(GL_POLYGON_OFFSET_POINT),
          GLenum(GL_DEPTH_CLAMP), GLenum(GL_CLIP_PLANE0), GLenum(GL_CLIP_PLANE1),
          GLenum(GL_CLIP_PLANE2), GLenum(GL_CLIP_PLANE3), GLenum(GL_CLIP_PLANE4),
          GLenum(GL_CLIP_PLANE5)}) {
        if (glIsEnabled(capability)) {
            return false;
        }
    }
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // GL_MULTISAMPLE is enabled by default in OpenGL, so it counts against thinning only when the
    // framebuffer really has sample buffers. A bound program may place or size the points in its
    // own way.
    if ((sampleBuffers > 0 && glIsEnabled(GL_MULTISAMPLE)) || program != 0) {
        return false;
    }
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    GLfloat attenuation[3] = {0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    // The size must be a whole number of pixels within what the driver draws: 3.0 passes, while
    // 2.5 is cut to 2, differs and is refused. Written as a negated range, the test also refuses a
    // NaN. An attenuation of (1, 0, 0) is the OpenGL default, a size that does not depend on
    // distance.
    if (!(size >= 1.0f && size <= 64.0f && size >= range[0] && size <= range[1]) ||
        size != static_cast<float>(static_cast<int>(size)) || attenuation[0] != 1.0f ||
        attenuation[1] != 0.0f || attenuation[2] != 0.0f) {
        return false;
    }
    raster.pointSize = static_cast<int>(size);
    Matrix4 projection;
    Matrix4 modelview;
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    raster.clipFromObject = multiply(projection, modelview);
    glGetIntegerv(GL_VIEWPORT, raster.viewport);
    GLdouble depthRange[2] = {0.0, 1.0};
    glGetDoublev(GL_DEPTH_RANGE, depthRange);
    raster.depthNear = depthRange[0];
    raster.depthFar = depthRange[1];
    // The raster is usable only when this returns true; on false the caller sends the whole run
    // and ignores whatever was filled in.
    return raster.viewport[2] > 0 && raster.viewport[3] > 0;
}

} // namespace

// Rebuilds the command list from the table, in table order. Points are first collected apart from
// the other vertices, in m_pointVertices; then joinPointPieces merges neighbouring pieces, and
// placePointVertices moves the runs that will not be thinned in with the rest.
void DisplayDrawCache::record(const DisplayObjectTable& table) {
    m_commands.clear();
    m_vertices.clear();
    m_pointVertices.clear();
    m_colours.clear();
    // One allocation, not a doubling copy of a large set: as many as last time, most likely,
    // and counted the first time.
    if (m_recordedFloats == 0 && m_recordedPointFloats == 0) {
        // Hidden objects are counted too, so this can come out too high. That is harmless, since
        // the totals only size the reservations and are replaced by the real ones below.
        table.forEachLive(
            [this](DisplayId, const DisplayObject& object) {
                (object.type == DisplayPoint ? m_recordedPointFloats : m_recordedFloats) +=
                    3 * object.points.size();
            },
            [this](DisplayId, const Point3&, const std::uint8_t*) { m_recordedPointFloats += 3; });
    }
    m_vertices.reserve(m_recordedFloats);
    m_pointVertices.reserve(m_recordedPointFloats);
    // Follows the batched pass, which sets the point size once: the first point command carries
    // it, unless a marked polyline before it has already set it.
    bool pointSizeSet = false;
    const auto add = [](std::vector<float>& to, const Point3& p) {
        to.push_back(static_cast<float>(p.x));
        to.push_back(static_cast<float>(p.y));
        to.push_back(static_cast<float>(p.z));
    };
    const auto addVertex = [&](const Point3& p) { add(m_vertices, p); };
    const auto vertexCount = [this] { return static_cast<std::uint32_t>(m_vertices.size() / 3); };
    // The batched pass joins consecutive points of one colour into a piece, and pieces into
    // draw calls as forEachPointRun says; so does the record, the pieces first.
    const auto addPoint = [&](const Point3& p, const std::uint8_t color[3]) {
        // Points in red, red, blue give two commands, one with first 0 and count 2, one with first
        // 2 and count 1. Here `first` counts vertices in m_pointVertices; for runs that are not
        // thinned, placePointVertices later rewrites it.
        if (m_commands.empty() || m_commands.back().kind != Kind::Points ||
            std::memcmp(m_commands.back().color, color, 3) != 0) {
            Command command;
            command.kind = Kind::Points;
            std::memcpy(command.color, color, 3);
            command.setsPointSize = !pointSizeSet;
            pointSizeSet = true;
            command.first = static_cast<std::uint32_t>(m_pointVertices.size() / 3);
            m_commands.push_back(command);
        }
        add(m_pointVertices, p);
        ++m_commands.back().count;
    };
    const auto onPoint = [&](DisplayId, const Point3& p, const std::uint8_t color[3]) {
        addPoint(p, color);
    };
    const auto onObject = [&](DisplayId, const DisplayObject& object) {
        if (!object.visible || object.points.empty()) {
            return;
        }
        if (object.type == DisplayPoint) {
            addPoint(object.points[0], object.color);
            return;
        }
        Command command;
        std::memcpy(command.color, object.color, 3);
        switch (object.type) {
        case DisplayLabel:
            // A label adds no vertices; its position travels in the command and is sent as doubles
            // on replay.
            command.kind = Kind::Label;
            command.at = object.points[0];
            break;
        case DisplayPolyline:
        case DisplayLineStrip:
        case DisplayMarkedPolyline:
            command.kind =
                object.type == DisplayMarkedPolyline ? Kind::MarkedPolyline : Kind::LineStrip;
            // Taken before the points are appended, so that it is the index of the object's own
            // first vertex.
            command.first = vertexCount();
            command.count = static_cast<std::uint32_t>(object.points.size());
            for (const Point3& p : object.points) {
                addVertex(p);
            }
            // Replaying a marked polyline sets the point size itself, so the points after it need
            // not.
            pointSizeSet = pointSizeSet || object.type == DisplayMarkedPolyline;
            break;
        default:
            // Drawn as nothing, but it ends a run of points and sets the colour, as the pass does.
            command.kind = Kind::ColourOnly;
            break;
        }
        m_commands.push_back(command);
    };
    table.forEachLive(onObject, onPoint);
    // Noted before the points are moved, because placePointVertices grows m_vertices and may empty
    // m_pointVertices; later totals would put points on the wrong side of the next reservation.
    m_recordedFloats = m_vertices.size();
    m_recordedPointFloats = m_pointVertices.size();
    // Joining comes first: it needs `first` to count in m_pointVertices, and it settles which runs
    // are coloured, which decides whether they may be thinned.
    joinPointPieces();
    placePointVertices();
}

// Long runs of one colour stay in m_pointVertices, in memory, where drawThinned picks from them at
// each draw. The other point runs are copied behind the vertices of the lines, so that they share
// one buffer.
void DisplayDrawCache::placePointVertices() {
    bool anyThinned = false;
    for (Command& command : m_commands) {
        if (command.kind != Kind::Points) {
            continue;
        }
        if (!command.coloured && command.count >= kThinnedPointsFrom) {
            command.thinned = true;
            anyThinned = true;
            continue;
        }
        // The source must be found before `first` changes its meaning. With first 4, count 2 and
        // 30 floats already in m_vertices, floats 12 to 17 are copied to the end and first becomes
        // 10.
        const auto from = m_pointVertices.begin() + 3 * std::ptrdiff_t{command.first};
        command.first = static_cast<std::uint32_t>(m_vertices.size() / 3);
        m_vertices.insert(m_vertices.end(), from, from + 3 * std::ptrdiff_t{command.count});
    }
    // Assigning an empty vector gives the memory back, which clear() would not. If one run is
    // thinned the whole array stays, as the `first` of that run counts from its start.
    if (!anyThinned) {
        m_pointVertices = std::vector<float>();
    }
}

// Turns each group of neighbouring point commands into the draw calls that forEachPointRun
// chooses, the same function the batched pass uses. Other commands are copied unchanged and end a
// group.
void DisplayDrawCache::joinPointPieces() {
    std::vector<Command> joined;
    std::vector<PointPiece> pieces;
    std::size_t k = 0;
    while (k < m_commands.size()) {
        if (m_commands[k].kind != Kind::Points) {
            joined.push_back(m_commands[k++]);
            continue;
        }
        // Consecutive point commands: pieces of different colours, one after the other.
        const std::size_t group = k;
        pieces.clear();
        for (; k < m_commands.size() && m_commands[k].kind == Kind::Points; ++k) {
            PointPiece piece;
            piece.first = m_commands[k].first;
            piece.count = m_commands[k].count;
            std::memcpy(piece.color, m_commands[k].color, 3);
            pieces.push_back(piece);
        }
        // begin and end count within the group, so piece k is m_commands[group + k]. The old list
        // is read throughout and replaced only after the loop.
        forEachPointRun(pieces, [&](std::size_t begin, std::size_t end) {
            // The copy keeps the first piece's `first`, which serves the whole run because the
            // pieces lie one after the other in m_pointVertices. A run of one piece goes on as it
            // is.
            Command run = m_commands[group + begin];
            if (end > begin + 1) {
                run.coloured = true;
                // A byte offset, not a vertex index: after a coloured run of 5 points the next one
                // starts at 15.
                run.colourFirst = static_cast<std::uint32_t>(m_colours.size());
                // The copy already holds the first piece's count, and the loop adds that piece
                // again. Pieces of 2 and 3 points give a count of 5 and 15 colour bytes.
                run.count = 0;
                for (std::size_t p = begin; p < end; ++p) {
                    const Command& piece = m_commands[group + p];
                    run.setsPointSize = run.setsPointSize || piece.setsPointSize;
                    run.count += piece.count;
                    for (std::uint32_t n = 0; n < piece.count; ++n) {
                        m_colours.insert(m_colours.end(), piece.color, piece.color + 3);
                    }
                }
                std::memcpy(run.color, m_commands[group + end - 1].color, 3);
            }
            joined.push_back(run);
        });
    }
    m_commands = std::move(joined);
}

// Sends the points of a run that the thinning keeps and returns how many were sent. No array
// buffer may be bound on entry, since `all` is an address in memory. The vertex pointer is left on
// other data, so the caller must set it again.
std::size_t DisplayDrawCache::drawThinned(const Command& command, bool buffered) {
    const float* all = m_pointVertices.data() + 3 * std::size_t{command.first};
    PointRaster raster;
    if (!readPointRaster(raster)) {
        glVertexPointer(3, GL_FLOAT, 0, all);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(command.count));
        return command.count;
    }
    // The choice depends on the matrices, the viewport and the point size in the raster, so it is
    // asked for at each draw and not recorded.
    const std::size_t sent = m_thinning.select(all, command.count, raster);
    if (sent == 0) {
        return 0;
    }
    if (buffered) {
        // Written straight into a buffer of this frame's: no copy in memory for the driver to
        // copy again.
        if (m_streamBuffer == 0) {
            GLuint name = 0;
            glGenBuffers(1, &name);
            m_streamBuffer = name;
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
        // Null data asks for fresh storage, so the driver need not wait for an earlier draw that
        // still reads the old contents. 1000 points take 12000 bytes.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(3 * sizeof(float) * sent), nullptr,
                     GL_STREAM_DRAW);
        // Mapping may fail, and glUnmapBuffer returns false when the contents were lost meanwhile.
        // Both cases fall through to the copy in memory below.
        if (void* to = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY)) {
            m_thinning.copySelected(all, command.count, static_cast<float*>(to));
            if (glUnmapBuffer(GL_ARRAY_BUFFER)) {
                glVertexPointer(3, GL_FLOAT, 0, nullptr);
                glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(sent));
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                return sent;
            }
        }
        // With a buffer still bound, the address of m_sent would be taken as an offset into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    m_sent.resize(3 * sent);
    m_thinning.copySelected(all, command.count, m_sent.data());
    glVertexPointer(3, GL_FLOAT, 0, m_sent.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(sent));
    return sent;
}

// Needs the OpenGL context that owns the buffers to be current, as glDeleteBuffers acts on that
// one.
void DisplayDrawCache::releaseBuffers() {
    m_sent = std::vector<float>();
    for (unsigned* buffer : {&m_buffer, &m_colourBuffer, &m_streamBuffer}) {
        if (*buffer != 0) {
            const GLuint name = *buffer;
            glDeleteBuffers(1, &name);
            *buffer = 0;
        }
    }
    // After an upload the buffers held the only copy of the vertices, so forgetting the table
    // makes the next draw record again.
    m_table = nullptr;
}

// Replays the recorded commands, recording them first when the table is another one or its
// revision has moved. A change to the table that leaves the revision alone is not seen here.
void DisplayDrawCache::draw(const DisplayObjectTable& table) {
    if (m_table != &table || m_revision != table.revision()) {
        record(table);
        m_table = &table;
        m_revision = table.revision();
        // The buffer is made even when there are no vertices, for instance when all points are
        // thinned, because a nonzero m_buffer is what marks buffered drawing below.
        if (m_allowBuffers && vertexBuffersAvailable()) {
            if (m_buffer == 0) {
                GLuint name = 0;
                glGenBuffers(1, &name);
                m_buffer = name;
            }
            glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(m_vertices.size() * sizeof(float)),
                         m_vertices.empty() ? nullptr : m_vertices.data(), GL_STATIC_DRAW);
            if (!m_colours.empty()) {
                if (m_colourBuffer == 0) {
                    GLuint name = 0;
                    glGenBuffers(1, &name);
                    m_colourBuffer = name;
                }
                glBindBuffer(GL_ARRAY_BUFFER, m_colourBuffer);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_colours.size()),
                             m_colours.data(), GL_STATIC_DRAW);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            // The buffers hold them now; a large surface's copy would only double the memory.
            m_vertices = std::vector<float>();
            m_colours = std::vector<std::uint8_t>();
        } else if (m_buffer != 0) {
            // The fresh record is still in memory and is drawn from there. releaseBuffers forgets
            // the table, so it is set again, or the next draw would record once more.
            releaseBuffers();
            m_table = &table;
        }
    }
    // Counts the vertices sent for point commands in this draw; the points of marked polylines are
    // not included.
    m_pointsSent = 0;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (m_buffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    } else {
        glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    }
    // Byte `offset` of the vertices or the colours: into a buffer, or into memory.
    const bool buffered = m_buffer != 0;
    // For a run that starts at vertex 10 the vertex offset is 3 * 4 * 10 = 120 bytes.
    const auto at = [buffered](const void* memory, std::size_t offset) -> const void* {
        return buffered ? reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset))
                        : static_cast<const std::uint8_t*>(memory) + offset;
    };
    for (const Command& command : m_commands) {
        if (!command.coloured) {
            glColor3ubv(command.color);
        }
        switch (command.kind) {
        case Kind::Points:
            if (command.setsPointSize) {
                glPointSize(displayPointSize());
            }
            if (command.thinned) {
                // drawThinned may pass addresses in memory, so the vertex buffer is unbound for
                // it. Afterwards buffer and pointer go back to the start of the vertices, from
                // which the later commands count.
                if (buffered) {
                    glBindBuffer(GL_ARRAY_BUFFER, 0);
                }
                m_pointsSent += drawThinned(command, buffered);
                if (buffered) {
                    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
                }
                glVertexPointer(3, GL_FLOAT, 0, at(m_vertices.data(), 0));
            } else if (command.coloured) {
                // The run's vertices from the start of both arrays, so that no offset before
                // the colours' start is ever formed.
                glVertexPointer(3, GL_FLOAT, 0,
                                at(m_vertices.data(), 3 * sizeof(float) * command.first));
                glEnableClientState(GL_COLOR_ARRAY);
                // glColorPointer keeps the buffer bound at the moment of the call, so the colour
                // buffer is bound just for it. The vertex buffer must be back before the next
                // glVertexPointer.
                if (buffered) {
                    glBindBuffer(GL_ARRAY_BUFFER, m_colourBuffer);
                }
                glColorPointer(3, GL_UNSIGNED_BYTE, 0, at(m_colours.data(), command.colourFirst));
                if (buffered) {
                    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
                }
                // Starts at 0 because both pointers already stand at the run's start.
                glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(command.count));
                glDisableClientState(GL_COLOR_ARRAY);
                glVertexPointer(3, GL_FLOAT, 0, at(m_vertices.data(), 0));
                // The current colour after a colour array is undefined; the last point's, as
                // a call per colour leaves it.
                glColor3ubv(command.color);
            } else {
                glDrawArrays(GL_POINTS, static_cast<GLint>(command.first),
                             static_cast<GLsizei>(command.count));
            }
            if (!command.thinned) {
                m_pointsSent += command.count;
            }
            break;
        case Kind::LineStrip:
            glDrawArrays(GL_LINE_STRIP, static_cast<GLint>(command.first),
                         static_cast<GLsizei>(command.count));
            break;
        case Kind::MarkedPolyline:
            glDrawArrays(GL_LINE_STRIP, static_cast<GLint>(command.first),
                         static_cast<GLsizei>(command.count));
            // The size is read at replay, here and for point runs, so setDisplayPointSize takes
            // effect without a new record.
            glPointSize(displayPointSize());
            glDrawArrays(GL_POINTS, static_cast<GLint>(command.first),
                         static_cast<GLsizei>(command.count));
            break;
        case Kind::Label: {
            const GLdouble position[3] = {command.at.x, command.at.y, command.at.z};
            glRasterPos3dv(position);
            break;
        }
        // The colour set before the switch is all this command does.
        case Kind::ColourOnly:
            break;
        }
    }
    // A buffer left bound would turn the memory addresses of later vertex arrays, such as those of
    // the draw pass, into offsets.
    if (m_buffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glPopClientAttrib();
}
