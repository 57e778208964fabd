// Everything of the window stand-in.
#pragma once

#include "Input.h"
#include "MessageQueue.h"
#include "Paint.h"
#include "Rect.h"
#include "SystemMetrics.h"
#include "Window.h"
#include "WindowMessages.h"
