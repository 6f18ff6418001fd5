// Resource ids shared by the resource script and the program.
#pragma once

#define ICON_APP 107
/* <winuser.h> has a macro of the same name (WM_SETICON's small-icon flag, 0); here it
   means our resource id, so include this header after <windows.h>. */
#ifdef ICON_SMALL
#undef ICON_SMALL
#endif
#define ICON_SMALL 108 /* asked for, never present: the tray starts without a picture */
#define ICON_PAUSED 129

#define STR_TITLE 103
#define STR_CLASS 109
#define STR_HOOK_LIBRARY 110
#define STR_SCORE_FILE 111
#define STR_SEAL_PREFIX 112
#define STR_UNUSED_D 113
#define STR_SEAL_SUFFIX_1 114 /* 25 characters */
#define STR_SEAL_SUFFIX_2 115 /* 29 characters */
#define STR_SEAL_SUFFIX_3 116 /* 31 characters */

#define VERSION_INFO_ID 1
