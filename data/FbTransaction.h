#pragma once

// Forwards to the header's place in data/firebird/ for the code that still includes it here;
// goes once every include names data/firebird/FbTransaction.h.
#include "data/firebird/FbTransaction.h"
