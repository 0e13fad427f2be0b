#pragma once

// Forwards to the header's place in data/openpgp/ for the code that still includes it here;
// goes once every include names data/openpgp/PasswordCipher.h.
#include "data/openpgp/PasswordCipher.h"
