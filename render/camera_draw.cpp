// Camera matrices, the pivot marker and the axis triad.
#include "render/camera_draw.h"

#include <GL/gl.h>

#include <cmath>

// Hands the camera to OpenGL's fixed pipeline and draws two overlays over the scene.
// loadCameraMatrices leaves its matrices in force for what is drawn next, and drawPivotMarker
// depends on them because it passes its scene point untransformed. drawAxisTriad takes the
// rotation from its own argument, draws under a temporary projection in window pixels, and returns
// the label positions instead of drawing text. The calls need a current GL context.
void loadCameraMatrices(const std::array<double, 16>& projection,
                        const std::array<double, 16>& modelview) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview.data());
}

void drawPivotMarker(const Point3& p) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glPointSize(9.0f);
    // Black at 9 pixels, then white at 5 over its middle, leaves a dark rim about (9 - 5) / 2 = 2
    // pixels wide, so the marker shows on light and dark surfaces alike.
    glColor3ub(0, 0, 0);
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
    glPointSize(5.0f);
    glColor3ub(255, 255, 255);
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
    glPopAttrib();
}

AxisTriadTips drawAxisTriad(const std::array<double, 16>& modelview, int x, int y, int side,
                            int viewportWidth, int viewportHeight) {
    AxisTriadTips tips;
    // The rotation: each column of the 3 x 3 part divided by its length.
    double rotation[3][3];
    for (int c = 0; c < 3; ++c) {
        const double* column = modelview.data() + 4 * c;
        double length =
            std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]);
        // The negated comparison also catches NaN. A zero column stays zero instead of being
        // divided by zero, and its axis collapses to the middle.
        if (!(length > 0.0) || !std::isfinite(length)) {
            length = 1.0;
        }
        for (int r = 0; r < 3; ++r) {
            rotation[c][r] = column[r] / length;
        }
    }
    const double half = side / 2.0;
    const double reach = 0.72 * half;
    const double cx = x + half;
    const double cy = y + half;
    const unsigned char colours[3][3] = {{220, 0, 0}, {0, 160, 0}, {0, 0, 230}};

    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewportWidth, 0, viewportHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_BLEND);
    glLineWidth(2.0f);
    // The axes pointing away from the viewer first, so the nearer ones cross over them.
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            // Eye space z grows towards the viewer, so the order is ascending: z values 0.5, -0.2
            // and 0.8 give the order 1, 0, 2.
            if (rotation[order[j]][2] < rotation[order[i]][2]) {
                std::swap(order[i], order[j]);
            }
        }
    }
    glBegin(GL_LINES);
    for (const int axis : order) {
        const double ex = cx + reach * rotation[axis][0];
        const double ey = cy + reach * rotation[axis][1];
        glColor3ub(colours[axis][0], colours[axis][1], colours[axis][2]);
        glVertex2d(cx, cy);
        glVertex2d(ex, ey);
        // The label beyond the tip; an axis that points at the eye or away has its label beside
        // the middle, clear of the others'.
        double lx = rotation[axis][0];
        double ly = rotation[axis][1];
        const double shown = std::hypot(lx, ly);
        if (shown < 0.3) {
            lx = 0.45 * (axis == 2 ? 1.0 : -1.0);
            ly = -0.45;
        } else {
            // This puts the label 0.2 * reach beyond the tip however foreshortened the axis is:
            // shown 0.5 gives a factor of 1.4 and a label at 0.7.
            lx *= 1.0 + 0.2 / shown;
            ly *= 1.0 + 0.2 / shown;
        }
        tips.tips[axis] = {cx + reach * lx, viewportHeight - (cy + reach * ly)};
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return tips;
}
