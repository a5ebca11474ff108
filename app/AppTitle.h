// app/AppTitle.h — the program's title, written once: the main window's caption (res/Ulmeta.rc
// takes it from here), the title of every message box and question, the tray tip's first line.
#pragma once

#define ULMETA_TITLE "Orvex's Ulmeta"

#ifndef RC_INVOKED  // the resource compiler reads only the macro
inline constexpr char kAppTitle[] = ULMETA_TITLE;
#endif
