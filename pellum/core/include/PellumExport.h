// Marks what the shared library Pellum exports; everything else in it is hidden.
#pragma once

#define PELLUM_EXPORT __attribute__((visibility("default")))
