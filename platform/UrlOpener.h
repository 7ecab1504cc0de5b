#pragma once
// Opens links with the desktop's opener (xdg-open): the program is started directly with the
// link as its one argument, never through a shell, so nothing in a link is run as a command.
// Only the links Engine::Application::IsAllowedURL accepts are passed on. A headless run has
// nobody to show a browser to and opens nothing.

#include <string>

namespace Platform {

class UrlOpener {
public:
    // True when the opener was started. The child is reaped in the background.
    static bool Open(const std::string& url);

    // The program started for a link ("xdg-open"); looked up in PATH. For tests.
    static void SetProgram(std::string program);
    static std::string program();
};

}  // namespace Platform
