// The "Soft Move" and "Transform" dialogs: their templates and their exchanges.
#include "dialogs/move_dialogs.h"

#include "dialogs/checked_exchange.h"

namespace {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdStatic;
// Lays out the two dialogs and moves their values between members and boxes. A choice made with
// buttons, the falloff shape or the rotation axis, has no control that stores it: a click puts the
// number into a private member and its name into a read-only box. Filling the boxes starts that
// private member from the public one, and saving copies it back along with the typed numbers once
// they are checked.
constexpr auto kLabel = ControlKind::Label;
constexpr auto kEdit = ControlKind::Edit;
constexpr auto kButton = ControlKind::PushButton;
constexpr auto kDefaultButton = ControlKind::DefaultPushButton;
constexpr unsigned kScroll = platform::style::kAutoHScroll;
constexpr unsigned kReadOnly = platform::style::kReadOnly;

// Built once, on the first call, and shared by every later one; the static lifetime keeps the
// returned reference valid.
const DialogTemplate& softMoveTemplate() {
    namespace id = soft_move_ids;
    static const DialogTemplate dialog{
        kSoftMoveDialogId,
        "Soft Move",
        "MS Shell Dlg",
        8,
        212,
        82,
        {
            {kIdStatic, kLabel, "Radius (control-point steps, 0 for off):", 12, 16, 130, 8, 0},
            {id::kRadius, kEdit, "", 150, 14, 50, 14, kScroll},
            {kIdStatic, kLabel, "Shape:", 12, 38, 30, 8, 0},
            {id::kShape, kEdit, "", 44, 36, 40, 14, kReadOnly},
            {id::kSmooth, kButton, "Smooth", 88, 36, 36, 14, 0},
            {id::kLinear, kButton, "Linear", 126, 36, 36, 14, 0},
            {id::kConstant, kButton, "Constant", 164, 36, 36, 14, 0},
            {kIdOk, kDefaultButton, "OK", 92, 60, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 150, 60, 50, 14, 0},
        },
    };
    return dialog;
}

const DialogTemplate& transformTemplate() {
    namespace id = transform_ids;
    static const DialogTemplate dialog{
        kTransformDialogId,
        "Transform",
        "MS Shell Dlg",
        8,
        212,
        150,
        {
            {kIdStatic, kLabel, "Applies to:", 12, 12, 40, 8, 0},
            {id::kAppliesTo, kEdit, "", 56, 10, 144, 14, kReadOnly},
            {kIdStatic, kLabel, "Move by:", 12, 36, 40, 8, 0},
            {id::kMoveX, kEdit, "", 56, 34, 46, 14, kScroll},
            {id::kMoveY, kEdit, "", 105, 34, 46, 14, kScroll},
            {id::kMoveZ, kEdit, "", 154, 34, 46, 14, kScroll},
            {kIdStatic, kLabel, "Scale by:", 12, 58, 40, 8, 0},
            {id::kScaleX, kEdit, "", 56, 56, 46, 14, kScroll},
            {id::kScaleY, kEdit, "", 105, 56, 46, 14, kScroll},
            {id::kScaleZ, kEdit, "", 154, 56, 46, 14, kScroll},
            {kIdStatic, kLabel, "Rotate by:", 12, 80, 40, 8, 0},
            {id::kAngle, kEdit, "", 56, 78, 46, 14, kScroll},
            {kIdStatic, kLabel, "degrees", 105, 80, 30, 8, 0},
            {kIdStatic, kLabel, "About:", 12, 102, 40, 8, 0},
            {id::kAxis, kEdit, "", 56, 100, 30, 14, kReadOnly},
            {id::kAxisX, kButton, "X", 92, 100, 34, 14, 0},
            {id::kAxisY, kButton, "Y", 129, 100, 34, 14, 0},
            {id::kAxisZ, kButton, "Z", 166, 100, 34, 14, 0},
            {kIdOk, kDefaultButton, "OK", 92, 126, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 150, 126, 50, 14, 0},
        },
    };
    return dialog;
}

// Any number other than 0 or 1 reads as Z, so an axis out of range goes unnoticed here.
const char* axisName(int axis) {
    return axis == 0 ? "X" : axis == 1 ? "Y" : "Z";
}

} // namespace

// Numbers other than 1 and 2 all read as Smooth.
const char* SoftMoveDialog::shapeName(int shape) {
    return shape == 1 ? "Linear" : shape == 2 ? "Constant" : "Smooth";
}

SoftMoveDialog::SoftMoveDialog() : Dialog(softMoveTemplate()) {
    namespace id = soft_move_ids;
    // The position in this array is the shape's number, so the order must match shapeName: the
    // third button, at index 2, gives "Constant".
    const int buttons[3] = {id::kSmooth, id::kLinear, id::kConstant};
    for (int k = 0; k < 3; ++k) {
        // k is captured by value because the handler runs long after the loop has ended. A click
        // leaves the public shape alone until a saving exchange.
        onClick(buttons[k], [this, k] {
            m_choice = k;
            setControlText(soft_move_ids::kShape, shapeName(k));
        });
    }
}

void SoftMoveDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = soft_move_ids;
    if (!exchange.saving()) {
        // Starts from the public value at each fill, so a click that was never saved does not
        // carry over.
        m_choice = shape;
        std::string name = shapeName(shape);
        exchange.exchange(id::kShape, name);
    }
    double r = radius;
    exchangeNumber(exchange, id::kRadius, r, "Radius");
    // The negated test refuses NaN as well as negative numbers, while 0 passes and turns the
    // falloff off.
    if (exchange.saving() && !(r >= 0.0)) {
        exchange.fail(id::kRadius, "Radius: enter 0 (no falloff) or more.");
    }
    if (exchange.saving()) {
        radius = r;
        shape = m_choice;
    }
}

TransformDialog::TransformDialog() : Dialog(transformTemplate()) {
    namespace id = transform_ids;
    // As with the shapes, the index is the stored number: X, Y and Z must stay in the order 0, 1,
    // 2 that axisName uses.
    const int buttons[3] = {id::kAxisX, id::kAxisY, id::kAxisZ};
    for (int k = 0; k < 3; ++k) {
        onClick(buttons[k], [this, k] {
            m_axis = k;
            setControlText(transform_ids::kAxis, axisName(k));
        });
    }
}

// Call it before the dialog is shown, since the text reaches its box when the boxes are filled. 0
// stands for every point, 1 gets the singular wording, and 12 gives "12 selected points".
void TransformDialog::setTarget(std::size_t selected) {
    setCaption(selected == 0 ? "Transform All Points" : "Transform Selection");
    appliesTo = selected == 0   ? std::string("every control point")
                : selected == 1 ? std::string("1 selected point")
                                : std::to_string(selected) + " selected points";
}

void TransformDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = transform_ids;
    if (!exchange.saving()) {
        m_axis = axis;
        std::string shown = appliesTo;
        exchange.exchange(id::kAppliesTo, shown);
        std::string name = axisName(axis);
        exchange.exchange(id::kAxis, name);
    }
    // The boxes are exchanged with copies, so move, scale and degrees stay unchanged while the
    // input is still being checked.
    Point3 m = move;
    Point3 s = scale;
    double a = degrees;
    exchangeNumber(exchange, id::kMoveX, m.x, "Move X");
    exchangeNumber(exchange, id::kMoveY, m.y, "Move Y");
    exchangeNumber(exchange, id::kMoveZ, m.z, "Move Z");
    exchangeNumber(exchange, id::kScaleX, s.x, "Scale X");
    exchangeNumber(exchange, id::kScaleY, s.y, "Scale Y");
    exchangeNumber(exchange, id::kScaleZ, s.z, "Scale Z");
    exchangeNumber(exchange, id::kAngle, a, "Rotate by");
    if (exchange.saving()) {
        const std::pair<double, int> factors[3] = {
            {s.x, id::kScaleX}, {s.y, id::kScaleY}, {s.z, id::kScaleZ}};
        const char* names[3] = {"Scale X", "Scale Y", "Scale Z"};
        for (int k = 0; k < 3; ++k) {
            // An exact comparison: -0.0 counts as 0 and is refused, but tiny factors pass, as do
            // negative ones, which mirror the points. A factor of 0 would give all points the same
            // coordinate on that axis, and no later scaling could bring the differences back.
            if (factors[k].first == 0.0) {
                exchange.fail(factors[k].second,
                              std::string(names[k]) +
                                  ": a factor of 0 would flatten the points; enter another.");
            }
        }
        // The public members are set together, past the checks, with the axis taken from the last
        // button clicked or, without a click, from the value shown at the fill.
        move = m;
        scale = s;
        degrees = a;
        axis = m_axis;
    }
}
