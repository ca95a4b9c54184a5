/*
 * Hands the command line to Application::Run and returns 0 when that comes back.
 */
#include "Prelude.h"

#include "core/Application.h"

int main(int argc, char** argv) {
    Application::Run(argc, argv);
    return 0;
}
