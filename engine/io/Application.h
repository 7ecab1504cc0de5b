#pragma once
// Kept for code that includes the application queries from their former place.
#include "engine/core/Application.h"
