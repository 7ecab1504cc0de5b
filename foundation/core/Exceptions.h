#pragma once
// Kept for code that includes the exception policy from its former place.
#include "foundation/exceptions/Exceptions.h"
