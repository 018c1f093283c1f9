# cmake -DOUTPUT=... -DPRODUCT=... -DAUTHORS=... -DFONTS_LICENCE=... -DNOTICES=... -P copyright.cmake
# The package's copyright file: ours, then the licences of what the executable carries compiled
# in (the Tajawal fonts, and the page's npm packages when the page was built here).
file(READ "${FONTS_LICENCE}" fonts)
set(text "${PRODUCT}\nCopyright ${AUTHORS}.\n\n")
string(APPEND text "/usr/bin/zelvora-pos carries, compiled in, the Tajawal fonts and the JavaScript libraries of\n"
                   "its page. Their notices and licences follow.\n\n")
string(APPEND text "Tajawal fonts (Light, Regular, Medium, Bold, ExtraBold)\n"
                   "=======================================================\n\n${fonts}\n")
if(EXISTS "${NOTICES}")
  file(READ "${NOTICES}" notices)
  string(APPEND text "JavaScript libraries of the page\n================================\n\n${notices}")
endif()
file(WRITE "${OUTPUT}" "${text}")
