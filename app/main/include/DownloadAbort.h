// The process-wide cancel flag of an update, polled by the update loop, the channel download, the feed parser and
// the full-text jobs: the update engine's.
#pragma once

#include "UpdateFlags.h"
