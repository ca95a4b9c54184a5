/*
 * Gives Application a performance snapshot method that does nothing.
 */
#include "Prelude.h"

#include "core/Application.h"

void Application::GetPerformanceSnapshot() {}
