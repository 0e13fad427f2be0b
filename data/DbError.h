#pragma once

// Forwards to the header's place in data/firebird/ for the code that still includes it here;
// goes once every include names data/firebird/DbError.h.
#include "data/firebird/DbError.h"
