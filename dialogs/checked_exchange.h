// Exchange steps shared by the dialogs that refuse values a surface cannot use.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"

#include <string>

// Exchanges an int box. When saving, a value below minimum is refused with refusal as the
// message, the box focused and the member left as it was.
void exchangeAtLeast(platform::DataExchange& exchange, int id, int& value, int minimum,
                     const std::string& refusal);

// The same with an upper bound as well: a value above maximum is refused with tooLarge.
void exchangeWithin(platform::DataExchange& exchange, int id, int& value, int minimum,
                    const std::string& refusal, int maximum, const std::string& tooLarge);

// An order box: at least 1, at most the largest order (kMaxOrder), then no more than `points`
// (when above 0), the control points of its direction, which a surface needs at least as many
// of as its order ("The order in U can be at most 4, the number of control points in U.").
// box names the box in the other refusals; direction is "U" or "V".
void exchangeOrder(platform::DataExchange& exchange, int id, int& order, const std::string& box,
                   const std::string& direction, int points);

// Upper bounds for the counts that decide how much the editor builds: beyond them a surface
// takes gigabytes and minutes to draw, which no one asks for on purpose.
inline constexpr int kMaxSamplesPerCurve = 10000;
inline constexpr int kMaxIsocurves = 500;
inline constexpr int kMaxControlPoints = 1000;

// When saving, reads text into knots. Text that is not white-space separated numbers is
// refused with a message naming boxName and the token, and knots is left as it was. With a
// direction ("U" or "V"), a knot vector that decreases anywhere is refused too, naming the first
// value out of order ("The knots in U must not decrease: 1 is followed by 0.5."): a surface
// cannot be drawn on it, and a file saved with it would not read back.
void saveKnotText(platform::DataExchange& exchange, int id, const std::string& text,
                  KnotVector& knots, const std::string& boxName, const std::string& direction = {});

// Exchange by the box's name, for the dialogs that say which box is wrong. Loading shows the
// value (a number in its shortest text that reads back, as the knot boxes show knots);
// saving refuses, focusing the box and leaving the member as it was:
// - exchangeNumber: anything but one finite number ("X: enter a number.");
// - exchangeWholeNumber: anything but a whole number ("Times: enter a whole number.") and
//   values below minimum ("Times must be at least 1.").
void exchangeNumber(platform::DataExchange& exchange, int id, double& value,
                    const std::string& name);
void exchangeWholeNumber(platform::DataExchange& exchange, int id, int& value, int minimum,
                         const std::string& name);
