// The view's camera without a window: the modelview (turn, pan, zoom), the projection
// (orthographic or perspective), zoom and orbit about a point, Fit and the standard views, and
// the conversions between window positions and the scene. Matrices are in OpenGL column order;
// window positions in mouse convention (origin top left, y downward), in GL pixels.
#pragma once

#include "kernel/point3.h"
#include "render/view_fit.h"

#include <array>
#include <utility>
#include <vector>

class Camera {
public:
    enum class Projection { Orthographic, Perspective };
    // The vertical field of view of the perspective projection, in degrees.
    static constexpr double kFieldOfView = 35.0;

    // The modelview; the identity at first.
    const Matrix4& model() const { return m_model; }
    void setModel(const Matrix4& model) { m_model = model; }

    // The window size in pixels; ignored unless both are positive.
    void setViewport(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }
    double aspect() const { return m_aspect; }
    // The half extents of the orthographic box in eye units: width, height and depth. The
    // perspective projection shows the same width and height at eye depth 0.
    std::array<double, 3> halfExtents() const;

    Projection projection() const { return m_projection; }
    // Switches the projection. The pivot (a scene point) is moved to eye depth 0, where both
    // projections show the same size, so the scene about it keeps its size on screen.
    void setProjection(Projection projection, const Point3& pivot);
    // The sphere the scene lies in; the perspective near and far planes keep it whole, and the
    // orthographic box grows deeper to hold it.
    void setSceneSphere(const Point3& centre, double radius);
    // The projection matrix of the present projection and window.
    Matrix4 projectionMatrix() const;
    // The distance of the perspective eye from eye depth 0.
    double eyeDistance() const;

    // Increments applied in eye space after everything accumulated so far: a turn by ax
    // degrees about the horizontal and ay about the vertical axis through the eye origin, a
    // move, a uniform scale about the eye origin.
    void turn(double ax, double ay);
    void pan(double dx, double dy);
    void scale(double s);
    // The turn about a scene point instead of the eye origin: the point stays where it shows.
    void turnAbout(double ax, double ay, const Point3& pivot);
    // Scales by factor about the scene point under window position (x, y), which stays there;
    // bounded by the zoom range. Returns the factor applied (1 when the bound stops it).
    double zoomAt(double factor, double x, double y);
    // The least and greatest scale zoomAt may reach; a camera outside still zooms back in.
    void setZoomRange(double least, double greatest);
    // The scale of the modelview (the length of a scene unit in eye units).
    double zoomScale() const;

    // Fit: keeps the turn, and scales and moves so that the points fill the window but for
    // margin (a fraction of each half). In perspective every point stays inside the window.
    void fit(const std::vector<Point3>& points, double margin);
    // The turn of a standard view, no scale, no move.
    void showStandardView(StandardView view) { m_model = standardRotation(view); }
    void reset() { m_model = identity(); }

    // A scene point in the window: x and y in pixels, z the window depth (0 near, 1 far).
    Point3 toWindow(const Point3& scene) const;
    // The scene point at window position (x, y) and window depth.
    Point3 toScene(double x, double y, double depth) const;
    // The affine map nearest the projection about a scene point (its value and derivatives
    // there): rows for the window x and y in pixels and the window depth. Exact in the
    // orthographic projection.
    std::array<std::array<double, 4>, 3> windowMapAbout(const Point3& about) const;
    // The scene point under (x, y) at the window depth of the scene point through.
    Point3 toSceneAtDepthOf(double x, double y, const Point3& through) const;

    static Matrix4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

private:
    // Eye coordinates of a scene point under the modelview.
    Point3 toEye(const Point3& scene) const;
    // m_model = increment * m_model.
    void apply(const Matrix4& increment);
    // The eye point under (x, y) at eye depth 0.
    Point3 eyeAtPlane(double x, double y) const;

    Matrix4 m_model = identity();
    int m_width = 1;
    int m_height = 1;
    double m_aspect = 1.0;
    Projection m_projection = Projection::Orthographic;
    Point3 m_sceneCentre;
    double m_sceneRadius = 0.0;
    double m_leastScale = 0.0;
    double m_greatestScale = 0.0;
};

// The middle of the bounding box of the finite points of a grid and the radius of the sphere
// about it through the box's corners; false when no point is finite.
bool boundingSphere(const std::vector<std::vector<Point3>>& grid, Point3& centre, double& radius);
bool boundingSphere(const std::vector<Point3>& points, Point3& centre, double& radius);
// Grows the sphere (centre, radius) to the least one that holds it and the other.
void encloseSphere(Point3& centre, double& radius, const Point3& other, double otherRadius);

// The zoom range for a grid shown at pixelsPerUnit pixels per eye unit (at scale 1) in a window
// of `window` pixels across its longer side: least, the scene of that radius a pixel across;
// greatest, the nearest two neighbouring points that are apart a window apart, and never the
// scene larger than a hundred thousand windows.
std::pair<double, double> zoomRangeOf(const std::vector<std::vector<Point3>>& grid, double radius,
                                      double pixelsPerUnit, double window);

// Column-order 4 x 4 helpers, exposed for the view and its tests (multiply is beside Matrix4).
// False when the matrix is singular.
bool invert(const Matrix4& m, Matrix4& inverse);
