/*
 * Hands the command line to Application::Run and returns 0 once it comes back.
 */
#include "Prelude.h"

#include "app/Application.h"

int main(int argc, char** argv) {
    Application::Run(argc, argv);
    return 0;
}
