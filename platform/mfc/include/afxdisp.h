// The class library's automation pieces.
#pragma once

#include "afx.h"
#include "CCmdTarget.h"
