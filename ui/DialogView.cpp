// ui/DialogView.cpp — the caption the presenters' plain message boxes carry.
#include "ui/DialogView.h"

const char* const kDialogTitle = "Orvex's Ulmeta";
