// Exchange steps shared by the dialogs that refuse values a surface cannot use.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"

#include <string>

// Exchanges an int box. When saving, a value below minimum is refused with refusal as the
// message, the box focused and the member left as it was.
void exchangeAtLeast(platform::DataExchange& exchange, int id, int& value, int minimum,
                     const std::string& refusal);

// When saving, reads text into knots. Text that is not white-space separated numbers is
// refused with a message naming boxName and the token, and knots is left as it was.
void saveKnotText(platform::DataExchange& exchange, int id, const std::string& text,
                  KnotVector& knots, const std::string& boxName);
