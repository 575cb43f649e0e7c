// Range and knot-text checks applied while a dialog saves its boxes.
#include "dialogs/checked_exchange.h"

#include "dialogs/knot_text.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Passes values between dialog boxes and variables, and checks them only while saving. Each
// function reads into a local or remembers the old value, reports a bad entry through the
// exchange's fail with the box's id, and stores the result last. Integer limits all go through
// exchangeWithin, while number boxes are read as text and parsed by the knot-text reader, which
// must find exactly one number.
void exchangeAtLeast(platform::DataExchange& exchange, int id, int& value, int minimum,
                     const std::string& refusal) {
    // No int exceeds INT_MAX, so the upper check cannot fire and its empty message is never used.
    exchangeWithin(exchange, id, value, minimum, refusal, INT_MAX, {});
}

void exchangeWithin(platform::DataExchange& exchange, int id, int& value, int minimum,
                    const std::string& refusal, int maximum, const std::string& tooLarge) {
    int boxValue = value;
    exchange.exchange(id, boxValue);
    if (exchange.saving() && boxValue < minimum) {
        exchange.fail(id, refusal);
    }
    if (exchange.saving() && boxValue > maximum) {
        exchange.fail(id, tooLarge);
    }
    value = boxValue;
}

void exchangeOrder(platform::DataExchange& exchange, int id, int& order, const std::string& box,
                   const std::string& direction, int points) {
    const int before = order;
    exchangeWithin(exchange, id, order, 1, box + " must be at least 1.", kMaxOrder,
                   box + " can be at most " + std::to_string(kMaxOrder) +
                       ", the largest order that is drawn.");
    // A points value of 0 or less turns this check off. With 4 points, order 5 is refused and
    // order 4 passes.
    if (exchange.saving() && points > 0 && order > points) {
        // exchangeWithin has already stored the new order, so the old one is put back before fail
        // is called.
        order = before;
        exchange.fail(id, "The order in " + direction + " can be at most " +
                              std::to_string(points) + ", the number of control points in " +
                              direction + ".");
    }
}

void saveKnotText(platform::DataExchange& exchange, int id, const std::string& text,
                  KnotVector& knots, const std::string& boxName, const std::string& direction) {
    if (!exchange.saving()) {
        return;
    }
    KnotVector read;
    std::string badToken;
    if (!textToKnots(text, read, &badToken)) {
        exchange.fail(id, boxName + ": \"" + badToken + "\" is not a number.");
    }
    if (!direction.empty()) {
        // Finds the first knot followed by a smaller one; equal neighbours pass. For 0 0 1 0.5 it
        // stops at 1, and the message names 1 and 0.5. An empty direction skips this check.
        const auto drop =
            std::adjacent_find(read.begin(), read.end(), [](double a, double b) { return b < a; });
        if (drop != read.end()) {
            exchange.fail(id, "The knots in " + direction +
                                  " must not decrease: " + numberText(*drop) + " is followed by " +
                                  numberText(*(drop + 1)) + ".");
        }
    }
    knots = std::move(read);
}

namespace {

// The one number a box holds; false for none, several or anything else.
bool oneNumber(const std::string& text, double& value) {
    KnotVector numbers;
    if (!textToKnots(text, numbers) || numbers.size() != 1) {
        return false;
    }
    value = numbers[0];
    return true;
}

} // namespace

void exchangeNumber(platform::DataExchange& exchange, int id, double& value,
                    const std::string& name) {
    std::string text = exchange.saving() ? std::string() : numberText(value);
    exchange.exchange(id, text);
    if (!exchange.saving()) {
        return;
    }
    double read = 0.0;
    if (!oneNumber(text, read)) {
        exchange.fail(id, name + ": enter a number.");
    }
    value = read;
}

void exchangeWholeNumber(platform::DataExchange& exchange, int id, int& value, int minimum,
                         const std::string& name) {
    std::string text = exchange.saving() ? std::string() : std::to_string(value);
    exchange.exchange(id, text);
    if (!exchange.saving()) {
        return;
    }
    double read = 0.0;
    // The floor test refuses fractions such as 2.5, and also NaN, which equals nothing. Infinity
    // passes it but fails the int limits, which must be checked before the cast below because
    // converting an out-of-range double to int is undefined.
    if (!oneNumber(text, read) || read != std::floor(read) || read < INT_MIN || read > INT_MAX) {
        exchange.fail(id, name + ": enter a whole number.");
    }
    if (read < minimum) {
        exchange.fail(id, name + " must be at least " + std::to_string(minimum) + ".");
    }
    value = static_cast<int>(read);
}
