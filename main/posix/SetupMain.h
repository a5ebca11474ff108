// main/posix/SetupMain.h — the native program's setup commands: "account ...", "option ...",
// "options" and "test-mail ...", on the same files the program reads. Main thread.
#pragma once
#include <string>
#include <vector>

// Runs the setup command in arguments and returns the exit status (0 done, 1 refused, failed or
// misused); -1 when arguments are not a setup command.
int RunSetupCommand(const std::vector<std::string>& arguments);
