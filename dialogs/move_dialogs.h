// The dialogs of moving many control points: "Soft Move" (the falloff around a moved
// selection) and "Transform" (a typed move, scale and rotation of the selection).
#pragma once

#include "kernel/point3.h"
#include "platform/dialog.h"

#include <cstddef>
#include <string>

// Dialog resource ids and controls.
constexpr int kSoftMoveDialogId = 200;
constexpr int kTransformDialogId = 201;
namespace soft_move_ids {
constexpr int kRadius = 1060;
constexpr int kShape = 1061;
constexpr int kSmooth = 1062;
constexpr int kLinear = 1063;
constexpr int kConstant = 1064;
} // namespace soft_move_ids
namespace transform_ids {
constexpr int kAppliesTo = 1070;
constexpr int kMoveX = 1071;
constexpr int kMoveY = 1072;
constexpr int kMoveZ = 1073;
constexpr int kScaleX = 1074;
constexpr int kScaleY = 1075;
constexpr int kScaleZ = 1076;
constexpr int kAngle = 1077;
constexpr int kAxis = 1078;
constexpr int kAxisX = 1079;
constexpr int kAxisY = 1080;
constexpr int kAxisZ = 1081;
} // namespace transform_ids

// Radius in control-point steps (0 turns the falloff off; OK refuses a negative or non-number)
// and the shape: 0 Smooth, 1 Linear, 2 Constant, chosen with a button each.
class SoftMoveDialog : public platform::Dialog {
public:
    SoftMoveDialog();

    double radius = 0.0;
    int shape = 0;

    static const char* shapeName(int shape);

protected:
    void exchangeData(platform::DataExchange& exchange) override;

private:
    int m_choice = 0;
};

// Move by (dx, dy, dz), then scale by (sx, sy, sz) about the points' centroid, then rotate by
// `degrees` about the axis 0 (X), 1 (Y) or 2 (Z) through it. OK refuses a box that holds no
// finite number, naming it, and a scale factor of 0. `appliesTo` says to what ("12 selected
// points", "every control point").
class TransformDialog : public platform::Dialog {
public:
    TransformDialog();

    // What the next showing applies to: `selected` points, or every control point for 0. The
    // caption says which ("Transform Selection", "Transform All Points"), and the first line
    // how many.
    void setTarget(std::size_t selected);

    std::string appliesTo;
    Point3 move;
    Point3 scale{1.0, 1.0, 1.0};
    double degrees = 0.0;
    int axis = 2;

protected:
    void exchangeData(platform::DataExchange& exchange) override;

private:
    int m_axis = 2;
};
