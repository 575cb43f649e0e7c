// The document: the editor keeps its surface in the view, so the document holds nothing.
#pragma once

#include "platform/command_target.h"

// Never modified, so closing never asks to save; handles no command.
class CVelorinDoc : public platform::CommandMap {};
