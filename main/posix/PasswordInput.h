// main/posix/PasswordInput.h — a password read from standard input for the setup commands
// ("password=-"), so that it stands neither in the process list nor in the shell's history.
// Main thread.
#pragma once
#include <string>

// Reads one line from standard input (its line end dropped). On a terminal it first asks with
// "Password: " on standard error and turns the echo off while the line is typed (a signal that
// ends the program meanwhile turns it back on); from a pipe or a file it reads the first line
// without a word. False, with the reason in error, when nothing could be read.
bool ReadPasswordFromInput(std::string& password, std::string& error);
