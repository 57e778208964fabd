// Window messages the reading screens handle: the program's catalogue.
#pragma once
#include "TarvelMessages.h"
