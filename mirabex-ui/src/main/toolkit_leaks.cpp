// Built into the Qt programs of the sanitizer build only: what the leak check at exit is not to
// report. Qt 6.4 Quick keeps an image it has shown past the application's end (its pixmap
// cache entry with the picture, the software scene graph's texture, the colour space read from
// the file); a program of one window and one Image shows the same. What hangs from those is
// left out with them; anything else the program never freed, such as an object of its own that
// outlives the application, is still reported.
//
// On X11, Qt's accessibility bridge opens the session bus, and libdbus never frees the read
// buffer of that connection. The function that allocates it has no name in Debian's library,
// and the check's stack ends in its frame, so the library's name is the only one it has. That
// name leaves out what libdbus allocates itself, nothing more: the program's code never runs
// beneath a libdbus frame, as it runs beneath Qt's (its handlers), whose libraries are
// therefore never named whole.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QImageData::create\n"
           "leak:QPixmap::fromImage\n"
           "leak:QSGTexture::QSGTexture\n"
           "leak:QColorSpace::QColorSpace\n"
           "leak:libdbus-1.so.3\n";
}

// No library is unloaded before the check: one that goes at the end takes its globals with it,
// and what they held then looks leaked, from a place that has no name any more (on X11, the GL
// driver, which closing the display unloads). Kept, they cost only memory that the end of the
// process gives back anyway.
extern "C" int dlclose(void*) { return 0; }
