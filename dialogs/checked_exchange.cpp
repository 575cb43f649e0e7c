// Range and knot-text checks applied while a dialog saves its boxes.
#include "dialogs/checked_exchange.h"

#include "dialogs/knot_text.h"

#include <climits>

void exchangeAtLeast(platform::DataExchange& exchange, int id, int& value, int minimum,
                     const std::string& refusal) {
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

void saveKnotText(platform::DataExchange& exchange, int id, const std::string& text,
                  KnotVector& knots, const std::string& boxName) {
    if (!exchange.saving()) {
        return;
    }
    KnotVector read;
    std::string badToken;
    if (!textToKnots(text, read, &badToken)) {
        exchange.fail(id, boxName + ": \"" + badToken + "\" is not a number.");
    }
    knots = std::move(read);
}
