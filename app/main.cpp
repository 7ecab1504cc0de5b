/*
 * Parses the options, then runs the application or returns the parser's exit code.
 */
#include "app/Application.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    App::Options options;
    if (auto code = App::ParseOptions(argc, argv, options)) return *code;
    return App::Run(options);
}
