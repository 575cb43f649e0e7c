// The "Remove Knot" dialog's exchange between its members and its boxes, and its knot picker.
#include "dialogs/remove_knot_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/knot_text.h"
#include "kernel/knot_operations.h"

#include <algorithm>

namespace {

// Lets the user pick an interior knot of one direction, the number of copies to remove and a
// tolerance. Filling lists the interior knots and replaces a value that is not among them; saving
// checks the inputs against the chosen direction before the members are set. A change of direction
// refreshes the list and the knot box, and the two step buttons move on from whatever that box
// holds.
std::string timesText(int n) {
    return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times";
}

} // namespace

RemoveKnotDialog::RemoveKnotDialog() : DirectionDialog(removeKnotDialogTemplate()) {
    onClick(remove_knot_ids::kPrevious, [this] { step(-1); });
    onClick(remove_knot_ids::kNext, [this] { step(1); });
}

KnotVector RemoveKnotDialog::interior() const {
    // The distinct values act as a filter on the full vector, which keeps repeats: at order 3,
    // {0,0,0,1,1,2,2,2} gives {1,1}.
    const std::vector<double> distinct = interiorKnots(order() - 1, knots());
    KnotVector result;
    for (double k : knots()) {
        if (std::binary_search(distinct.begin(), distinct.end(), k)) {
            result.push_back(k);
        }
    }
    return result;
}

void RemoveKnotDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = remove_knot_ids;
    exchangeDirection(exchange);
    // A local copy, so offering the first interior knot while filling leaves value unchanged.
    double knot = value;
    if (!exchange.saving()) {
        std::string shown = knotsToText(interior());
        exchange.exchange(id::kKnots, shown);
        const KnotVector inside = interior();
        if (!inside.empty() && !std::binary_search(inside.begin(), inside.end(), knot)) {
            knot = inside.front();
        }
    }
    exchangeNumber(exchange, id::kValue, knot, "Knot");
    if (exchange.saving()) {
        const std::string refusal = interiorKnotRefusal(chosen(), order(), knots(), knot);
        if (!refusal.empty()) {
            exchange.fail(id::kValue, "Knot: " + refusal);
        }
    }
    int count = times;
    exchangeWholeNumber(exchange, id::kTimes, count, 1, "Times");
    // Counted for the knot just read from the box, so the knot has to be exchanged before this
    // check.
    const int copies = knotMultiplicity(knots(), knot);
    if (exchange.saving() && count > copies) {
        exchange.fail(id::kTimes, "Times can be at most " + std::to_string(copies) + ": " +
                                      numberText(knot) + " occurs " + timesText(copies) + " in " +
                                      nameOf(chosen()) + ".");
    }
    double limit = tolerance;
    exchangeNumber(exchange, id::kTolerance, limit, "Tolerance");
    if (exchange.saving() && limit < 0) {
        exchange.fail(id::kTolerance, "Tolerance cannot be negative.");
    }
    if (exchange.saving()) {
        value = knot;
        times = count;
        tolerance = limit;
        saveDirection();
    }
}

void RemoveKnotDialog::directionChanged() {
    const KnotVector inside = interior();
    setControlText(remove_knot_ids::kKnots, knotsToText(inside));
    setControlText(remove_knot_ids::kValue, inside.empty() ? "" : numberText(inside.front()));
}

void RemoveKnotDialog::step(int way) {
    const std::vector<double> distinct = interiorKnots(order() - 1, knots());
    if (distinct.empty()) {
        return;
    }
    KnotVector typed;
    // A blank box or one with two numbers leaves read false; the step then lands on the first knot
    // going forward and the last going back.
    const bool read = textToKnots(controlText(remove_knot_ids::kValue), typed) && typed.size() == 1;
    double next = way > 0 ? distinct.front() : distinct.back();
    if (read) {
        if (way > 0) {
            // With knots {1, 2, 3}, both 2 and 2.5 step forward to 3, and 3 stays where it is.
            const auto after = std::upper_bound(distinct.begin(), distinct.end(), typed[0]);
            next = after == distinct.end() ? distinct.back() : *after;
        } else {
            // The knot before the lower bound is strictly smaller than the typed one: 2.5 steps
            // back to 2, and 1 stays.
            const auto before = std::lower_bound(distinct.begin(), distinct.end(), typed[0]);
            next = before == distinct.begin() ? distinct.front() : *(before - 1);
        }
    }
    setControlText(remove_knot_ids::kValue, numberText(next));
}
